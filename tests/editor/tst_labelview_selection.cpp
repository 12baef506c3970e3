// The selection outside of commits, its read-only views, hit testing and
// the resize handles, called directly on a view of 532 x 332 px (a 100 x 60
// mm page is drawn at scale 5 from (16, 16)).

#include "editor_fixtures.h"
#include "testmain.h"

#include "document/EtkGeometry.h"
#include "editor/EditorGeometry.h"

#include <QSignalSpy>

#include <functional>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

using Build = std::function<EtkDocument()>;

// A shape box at x, y with width w and height h; the tests below map millimetres to pixels at
// scale 5 from (16, 16).
EtkObject shape(double x, double y, double w, double h)
{
    return box(ObjectKind::Shape, x, y, w, h);
}

// A frame box carrying number as frameNumber, the value a text's frameIndex refers to.
EtkObject frame(int number, double x, double y, double w, double h)
{
    EtkObject object = box(ObjectKind::Frame, x, y, w, h);
    object.frameNumber = number;
    return object;
}

// Nine shapes in a row; 2, 4 and 7 form group 1.
EtkDocument grouped()
{
    // Shapes are 8 wide at x = 2 + 10 i, so neighbours leave a gap of 2 and the row spans 2 to 90.
    QList<EtkObject> objects;
    for (int i = 0; i < 9; ++i) {
        objects.append(shape(2 + 10 * i, 5, 8, 8));
        objects.last().group = (i == 2 || i == 4 || i == 7) ? 1 : 0;
    }
    return withObjects(objects);
}

} // namespace

class TestLabelViewSelection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { withoutPrinters(); }
    void init() { clearSettings(); }

    // Selection order: the clicked object first, then its other group members in index order;
    // selectedIndex is the last entry.
    void selectingAndToggling()
    {
        auto view = viewWith(grouped());
        QSignalSpy changed(view.get(), &LabelView::selectionChanged);
        view->selectObject(4, false);
        QCOMPARE(view->selectedIndices(), QList<int>({4, 2, 7}));
        QCOMPARE(view->selectedIndex(), 7);
        QCOMPARE(view->selectedCount(), 3);
        // Selecting the same again changes nothing, so selectionChanged fires once in total.
        view->selectObject(4, false);
        QCOMPARE(changed.count(), 1);

        // A group leaves only as a whole: the toggled member comes back at the end.
        view->selectObject(2, true);
        QCOMPARE(view->selectedIndices(), QList<int>({4, 7, 2}));

        view->setSelection({1, 5});
        // Objects outside groups toggle alone: 5 leaves, then returns at the end; an index of -1
        // is ignored.
        view->selectObject(5, true);
        QCOMPARE(view->selectedIndices(), QList<int>({1}));
        view->selectObject(5, true);
        QCOMPARE(view->selectedIndices(), QList<int>({1, 5}));
        view->selectObject(-1, true);
        QCOMPARE(view->selectedIndices(), QList<int>({1, 5}));
        // 9 is past the last of the 9 objects, and a non-additive select of it clears the
        // selection.
        view->selectObject(9, false);
        QCOMPARE(view->selectedCount(), 0);
        view->setSelectedIndex(3);
        QCOMPARE(view->selectedIndices(), QList<int>({3}));
        view->setSelectedIndex(-1);
        QCOMPARE(view->selectedIndex(), -1);

        // Stale or repeated indices never reach the selection.
        view->setSelection({8, -3, 8, 40, 0});
        // First occurrences are kept in the given order; -3, 40 and the repeated 8 are dropped.
        // Shape 0 (x 2..10) and shape 8 (x 82..90) give bounds (2, 5, 88, 8).
        QCOMPARE(view->selectedIndices(), QList<int>({8, 0}));
        QCOMPARE(view->selectionBounds(), QRectF(2, 5, 88, 8));

        view->selectAll();
        QCOMPARE(view->selectedCount(), 9);
        // ordered sorts ascending and keeps duplicates.
        QCOMPARE(LabelView::ordered({5, 1, 5, 0}), QList<int>({0, 1, 5, 5}));

        // A new selection forgets the quarter-turn pivot.
        QVERIFY(view->commit(view->document(), {1}, false, QPointF(1, 1)));
        view->selectObject(2, false);
        QVERIFY(!view->currentState().rotationPivot);
    }

    // A marquee takes only objects it fully holds, a zero-height line counting with 0.1 mm of
    // height.
    void marquee()
    {
        EtkObject line = shape(10, 30, 20, 0);
        line.shapeType = 1;
        auto view = viewWith(withObjects({shape(10, 10, 10, 10), shape(25, 10, 10, 10), line,
                                          frame(3, 50, 10, 30, 30)}));
        // Covers y 5 to 35.1, so both squares and the line at y 30 are inside, while the frame
        // reaching x 80 is not.
        view->selectInMarquee(QRectF(5, 5, 40, 30.1));
        QCOMPARE(view->selectedIndices(), QList<int>({0, 1, 2}));
        // x ends at 30, halfway through shape 1 (25..35), and y ends at 30.05, short of the line's
        // 30.1.
        view->selectInMarquee(QRectF(5, 5, 25, 25.05)); // half of 1, line without its 0.1 mm
        QCOMPARE(view->selectedIndices(), QList<int>({0}));
        view->selectInMarquee(QRectF(45, 5, 40, 40));
        QCOMPARE(view->selectedIndices(), QList<int>({3}));
        // Hidden format frames are not taken by a marquee, yet selectAll still takes all four
        // objects.
        view->setShowFormatFrames(false);
        view->selectInMarquee(QRectF(45, 5, 40, 40));
        QCOMPARE(view->selectedCount(), 0);
        view->selectAll();
        QCOMPARE(view->selectedCount(), 4);
    }

    // Area figures are relative to firstX and firstY, and free rotation is offered only for a
    // single selected object while editing is unlocked.
    void readOnlyViews()
    {
        EtkDocument document = withObjects({shape(15, 25, 20, 10), frame(3, 50, 10, 30, 30), shape(5, 5, 5, 5)});
        document.labelWidth = 40;
        document.firstX = document.firstY = 5;
        document.objects[2].locked = true;
        document.objects[0].rotation = 90;
        document.objects[0].angleDeg = 30;
        auto view = viewWith(document);
        // With nothing selected the area is an empty map and free rotation is unavailable.
        QCOMPARE(view->selectionArea(), QVariantMap());
        QVERIFY(!view->freeRotationAvailable());

        view->selectObject(0, false);
        const QRectF extent = etkObjectExtent(view->document().objects.at(0));
        const QVariantMap area = view->selectionArea();
        QCOMPARE(area.value("count").toInt(), 1);
        QCOMPARE(area.value("frameBound").toBool(), false);
        // x is the turned extent's left edge minus firstX, 5.
        QCOMPARE(area.value("x").toDouble(), extent.x() - 5);
        QCOMPARE(area.value("width").toDouble(), extent.width());
        // Here rotation 90 with angleDeg 30 gives 60.
        QCOMPARE(view->freeRotationAngle(), 60.0);
        QVERIFY(view->freeRotationAvailable());
        view->setEditingLocked(true);
        QVERIFY(!view->freeRotationAvailable());
        view->setEditingLocked(false);

        view->selectAll();
        QVERIFY(!view->freeRotationAvailable());
        QCOMPARE(view->freeRotationAngle(), 0.0);

        view->setStatus(QStringLiteral("vorher"), false);
        // Selecting the unlocked frame leaves the status untouched.
        view->selectObject(1, false);
        QVERIFY(!view->selectionLocked());
        QCOMPARE(view->status(), QStringLiteral("vorher"));
        view->selectObject(2, true);
        // The spy starts after the selection, so the single statusChanged comes from the
        // selectionLocked query, which also sets the error flag.
        QSignalSpy status(view.get(), &LabelView::statusChanged);
        QVERIFY(view->selectionLocked());
        QVERIFY(view->error());
        QVERIFY(view->status().contains(QStringLiteral("gesperrt")));
        QCOMPARE(status.count(), 1);
    }

    void areaOfAPlainObject()
    {
        EtkDocument document = withObjects({shape(15, 25, 20, 10)});
        document.firstX = document.firstY = 5;
        document.labelWidth = document.labelHeight = 50;
        auto view = viewWith(document);
        view->selectObject(0, false);
        // At (15, 25) with firstX and firstY 5 the area reports x 10 and y 20.
        QCOMPARE(view->selectionArea(), QVariantMap({{"count", 1}, {"frameBound", false}, {"x", 10.0},
                                                    {"y", 20.0}, {"width", 20.0}, {"height", 10.0}}));
        QCOMPARE(view->freeRotationAngle(), 0.0);
        document.objects[0].angleDeg = 30;
        QVERIFY(view->commit(document, {0}));
        // angleDeg 30 on an otherwise unturned object reads back as 330.
        QCOMPARE(view->freeRotationAngle(), 330.0);
    }

    // One pixel beyond the box still counts, two do not; a turned object
    // follows its outline.
    void pointInSelection()
    {
        auto view = viewWith(withObjects({shape(20, 20, 20, 10), shape(60, 20, 20, 10)}));
        QVERIFY(!view->selectionContainsPoint(120, 120));
        // Mapped as 16 + 5 * mm: x 116 to 216 and y 116 to 166.
        view->selectObject(0, false); // 116..216 x 116..166
        QVERIFY(view->selectionContainsPoint(115, 140));
        QVERIFY(!view->selectionContainsPoint(114, 140));
        QVERIFY(view->selectionContainsPoint(217, 167));
        QVERIFY(!view->selectionContainsPoint(218, 140));

        EtkDocument document = view->document();
        document.objects[0].angleDeg = 30;
        QVERIFY(view->commit(document, {0}));
        QVERIFY(!view->selectionContainsPoint(16 + 5 * 39.5, 16 + 5 * 20.5)); // in the box, off the outline
        QVERIFY(view->selectionContainsPoint(16 + 5 * 18, 16 + 5 * 27));     // on the outline, off the box
    }

    void objectAt_data()
    {
        // build returns a fresh document per row, so each row gets its own view.
        QTest::addColumn<Build>("build");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("frames");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("expected");

        const QSizeF normal(532, 332);
        const Build overlapping = [] { return withObjects({shape(10, 10, 20, 10), shape(15, 12, 20, 10)}); };
        // mm (17, 14) lies in both shapes and index 0 is returned.
        QTest::newRow("lower index wins") << overlapping << normal << true << QPointF(16 + 5 * 17, 16 + 5 * 14) << 0;
        QTest::newRow("second alone") << overlapping << normal << true << QPointF(16 + 5 * 33, 16 + 5 * 21) << 1;
        // The shape reaches left of the page; pixel x 14 is left of the page edge at 16, so it
        // hits nothing even though the shape covers it.
        QTest::newRow("page margin") << Build([] { return withObjects({shape(-5, 10, 20, 10)}); }) << normal << true
                                     << QPointF(14, 16 + 5 * 12) << -1;
        QTest::newRow("item too narrow") << overlapping << QSizeF(32, 400) << true << QPointF(16, 100) << -1;

        const Build hairline = [] {
            EtkObject line = shape(10, 30, 40, 0);
            line.shapeType = 1;
            return withObjects({line});
        };
        QTest::newRow("hairline on its line") << hairline << normal << true << QPointF(200, 166) << 0;
        // 0.5 px at scale 5 is 0.1 mm from the line at y 166, still a hit; 167 is 0.2 mm away.
        QTest::newRow("hairline within 0.1 mm") << hairline << normal << true << QPointF(200, 166.5) << 0;
        QTest::newRow("hairline beyond 0.1 mm") << hairline << normal << true << QPointF(200, 167) << -1;

        // A frame mapped to (116, 66, 200, 150).
        const Build framed = [] { return withObjects({shape(70, 20, 10, 10), frame(3, 20, 10, 40, 30)}); };
        // A frame is caught 2 px outside its edge at 116 but not 4 px, and only while format
        // frames are shown.
        QTest::newRow("band 2 px outside") << framed << normal << true << QPointF(114, 100) << 1;
        QTest::newRow("band 4 px outside") << framed << normal << true << QPointF(112, 100) << -1;
        QTest::newRow("band hidden") << framed << normal << false << QPointF(114, 100) << -1;
        // (216, 141) is mm (40, 25), inside the empty frame, which then counts as hit.
        QTest::newRow("interior of empty frame") << framed << normal << true << QPointF(216, 141) << 1;
        QTest::newRow("hidden frame interior") << framed << normal << false << QPointF(216, 141) << -1;

        // At scale 1 a filled member reaches into the 2 px inner band of its frame.
        auto member = [](int boundTo) {
            return [boundTo] {
                EtkObject inner = text(QStringLiteral("Innen"), 100, 100, 100, 50, 0);
                // frameIndex 3 binds the text to frame number 3; 0 leaves it unbound.
                inner.frameIndex = boundTo;
                inner.frameAlignment = 4;
                EtkObject other = shape(130, 120, 20, 10);
                return withObjects({inner, frame(3, 100, 100, 100, 50), other}, 500, 300);
            };
        };
        QTest::newRow("own member beats band") << Build(member(3)) << normal << true << QPointF(117.8, 140) << 0;
        // Unbound, the text loses the point in the band to the frame, though it has the lower
        // index.
        QTest::newRow("stranger loses to band") << Build(member(0)) << normal << true << QPointF(117.8, 140) << 1;
        QTest::newRow("object inside frame") << Build(member(3)) << normal << true << QPointF(155, 140) << 0;

        const Build turned = [] {
            EtkObject object = shape(40, 20, 20, 10);
            object.angleDeg = 30;
            return withObjects({object});
        };
        // Points in mm at scale 5: inside the unturned box but off its turned outline, then the
        // reverse.
        QTest::newRow("turned: in box, off outline")
            << turned << normal << true << QPointF(16 + 5 * 59.5, 16 + 5 * 20.5) << -1;
        QTest::newRow("turned: on outline, off box") << turned << normal << true << QPointF(16 + 5 * 38, 16 + 5 * 27)
                                                     << 0;
    }

    void objectAt()
    {
        QFETCH(Build, build);
        QFETCH(QSizeF, size);
        QFETCH(bool, frames);
        QFETCH(QPointF, point);
        QFETCH(int, expected);
        auto view = viewWith(build(), size);
        view->setShowFormatFrames(frames);
        QCOMPARE(view->objectAt(point), expected);
    }

    void handles_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("expected");
        // The 2 x 20 mm object maps to (116, 116, 10, 100): handle 1 at (121, 116), 2 at (126, 116).
        QTest::newRow("tie between 1 and 2") << QPointF(123.5, 116) << 1;
        // 124 is 2 px from handle 2 and 3 px from handle 1; at 123.5 both are 2.5 px away and the
        // lower number wins.
        QTest::newRow("nearer to 2") << QPointF(124, 116) << 2;
        // Handle 4 is the bottom-right corner (126, 216); 5 px off on both axes still hits while
        // 5.1 misses, though both points lie over 7 px away in a straight line.
        QTest::newRow("5 px right and below 4") << QPointF(131, 221) << 4;
        QTest::newRow("5.1 px right and below 4") << QPointF(131.1, 221.1) << -1;
        // Handle 7 sits at the left middle (116, 166), here 3 px left and 4 px below.
        QTest::newRow("left middle") << QPointF(113, 170) << 7;
        // Inside the object but more than 5 px from every handle on some axis.
        QTest::newRow("inside") << QPointF(121, 140) << -1;
    }

    void handles()
    {
        QFETCH(QPointF, point);
        QFETCH(int, expected);
        auto view = viewWith(withObjects({shape(20, 20, 2, 20)}));
        view->selectObject(0, false);
        // handleAt returns -1 when no handle is near.
        QCOMPARE(handleAt(view->selectionHandles(view->pageTransform()), point), expected);
    }

    void turnedHandlesLieOnTheOutline()
    {
        EtkObject object = shape(40, 20, 20, 10);
        object.angleDeg = 30;
        auto view = viewWith(withObjects({object, shape(5, 5, 5, 5)}));
        view->selectObject(0, false);
        const QTransform t = view->pageTransform();
        const QPolygonF outline = t.map(etkObjectOutline(view->document().objects.at(0)));
        const HandlePoints points = view->selectionHandles(t);
        // Even entries are the turned outline's corners, odd ones its edge midpoints, both within
        // 1e-9.
        for (int k = 0; k < 4; ++k) {
            QVERIFY(QLineF(points[2 * k], outline.at(k)).length() < 1e-9);
            QVERIFY(QLineF(points[2 * k + 1], (outline.at(k) + outline.at((k + 1) % 4)) / 2).length() < 1e-9);
        }
        view->selectAll();
        // With several objects handle 4 is the bottom-right corner of the combined bounds.
        QCOMPARE(view->selectionHandles(t)[4], t.map(view->selectionBounds().bottomRight()));
    }

    void cursorsTurnWithTheObject()
    {
        // Handles 0 and 2 are opposite diagonals, 1 and 7 the middle of an edge.
        QCOMPARE(dragCursor(0, 0), Qt::SizeFDiagCursor);
        QCOMPARE(dragCursor(1, 0), Qt::SizeVerCursor);
        QCOMPARE(dragCursor(2, 0), Qt::SizeBDiagCursor);
        QCOMPARE(dragCursor(7, 0), Qt::SizeHorCursor);
        // A 45 degree turn shifts each cursor by one step, in either direction.
        QCOMPARE(dragCursor(0, 45), Qt::SizeVerCursor);
        QCOMPARE(dragCursor(0, -45), Qt::SizeHorCursor);
        // A NaN angle gives handle 3 its unturned horizontal cursor.
        QCOMPARE(dragCursor(3, qQNaN()), Qt::SizeHorCursor);
        // An enormous angle still yields a cursor, the same one on each call.
        QCOMPARE(dragCursor(3, 1e300), dragCursor(3, 1e300)); // no overflow
    }
};

MARVOLECT_TEST_MAIN(TestLabelViewSelection)
#include "tst_labelview_selection.moc"
