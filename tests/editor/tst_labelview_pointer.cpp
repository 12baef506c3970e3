// The pointer through real mouse events on a window of 532 x 332 px that
// the view fills (a 100 x 60 mm page at scale 5 from (16, 16)): clicks and
// toggles, marquee, move, resize, locks, cursors, and what the drag shows.

#include "editor_fixtures.h"
#include "testmain.h"

#include "document/EtkGeometry.h"
#include "editor/EditorGeometry.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QStyleHints>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Maps page millimetres to window pixels at scale 5 with a 16 px margin, rounding to the nearest
// pixel. For example, (15, 15) gives (91, 91), and 20.1 mm gives 116.5, which rounds to 117.
QPoint screenPoint(double xMm, double yMm)
{
    return QPoint(qRound(16 + 5 * xMm), qRound(16 + 5 * yMm));
}

// The fill defaults to blue, which paintedSelection relies on to find object 0 at its moved place.
EtkObject shape(double x, double y, double w, double h, QColor fill = Qt::blue)
{
    return rectangle(x, y, w, h, fill);
}

bool noOverride()
{
    return QGuiApplication::overrideCursor() == nullptr;
}

// Sizing the view to the window makes item coordinates equal window coordinates, so screenPoint
// can address mouse events sent to the window.
struct Canvas
{
    QQuickWindow window;
    LabelView* view = nullptr;

    explicit Canvas(const EtkDocument& document)
    {
        window.resize(532, 332);
        view = new LabelView(window.contentItem());
        view->setSize(QSizeF(532, 332));
        // A failed load only warns, so the test goes on, and its later checks fail with the status
        // printed here.
        if (!view->setDocument(document, QUrl()))
            qWarning("setDocument: %s", qPrintable(view->status()));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
    }

    void click(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(&window, Qt::LeftButton, modifiers, at);
    }

    // Press, a few moves on the way, release.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        // The four intermediate moves end exactly on the release point; a drag from y 91 to 191
        // moves through 116, 141, 166 and 191. The early steps cross the start threshold before
        // the final position is reached.
        QTest::mousePress(&window, Qt::LeftButton, modifiers, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(&window, from + (to - from) * step / 4);
        QTest::mouseRelease(&window, Qt::LeftButton, modifiers, to);
    }

    // Reads an object back from the view's current document after an edit; the index is the
    // position in document order.
    const EtkObject& object(int index) const { return view->document().objects.at(index); }
};

} // namespace

class TestLabelViewPointer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { withoutPrinters(); }
    void init() { clearSettings(); }
    // Every test must end with no application override cursor, so a drag or pan left open fails
    // the test that leaked it.
    void cleanup() { QVERIFY(noOverride()); }

    void clicksAndToggles()
    {
        // Object 0 covers 10–30 × 10–20 mm and object 1 covers 50–70 × 10–20 mm. screenPoint(15,
        // 15) lies in object 0 and (55, 15) in object 1.
        Canvas canvas(withObjects({shape(10, 10, 20, 10), shape(50, 10, 20, 10)}));
        canvas.click(screenPoint(15, 15));
        QCOMPARE(canvas.view->selectedIndices(), QList<int>({0}));
        // Ctrl adds object 1 to the selection, Shift on the already selected object 0 removes it,
        // and Ctrl on empty page keeps the selection as it is.
        canvas.click(screenPoint(55, 15), Qt::ControlModifier);
        QCOMPARE(canvas.view->selectedIndices(), QList<int>({0, 1}));
        canvas.click(screenPoint(15, 15), Qt::ShiftModifier);
        QCOMPARE(canvas.view->selectedIndices(), QList<int>({1}));
        canvas.click(screenPoint(40, 40), Qt::ControlModifier);
        QCOMPARE(canvas.view->selectedIndices(), QList<int>({1}));

        // No drag follows a toggle.
        canvas.drag(screenPoint(15, 15), screenPoint(15, 35), Qt::ControlModifier);
        // The Ctrl drag only toggles object 0 in, appended after 1 because the list keeps
        // selection order. Nothing moves: the undo count stays 0 and y stays 10.
        QCOMPARE(canvas.view->selectedIndices(), QList<int>({1, 0}));
        QCOMPARE(canvas.view->undoCount(), 0);
        QCOMPARE(canvas.object(0).y, 10.0);

        // Empty page inside a multiple selection moves all of it.
        canvas.drag(screenPoint(40, 15), screenPoint(40, 25));
        // The press at (40, 15) is on empty page but inside the selection bounds, 10–70 mm. 50 px
        // equals 10 mm, so both objects move from y 10 to 20 in a single undo step.
        QCOMPARE(canvas.view->selectedCount(), 2);
        QCOMPARE(canvas.object(0).y, 20.0);
        QCOMPARE(canvas.object(1).y, 20.0);
        QCOMPARE(canvas.view->undoAction(), QStringLiteral("Verschieben"));
        QCOMPARE(canvas.view->undoCount(), 1);

        // Empty page elsewhere clears at once.
        QTest::mousePress(&canvas.window, Qt::LeftButton, {}, screenPoint(40, 50));
        // (40, 50) lies outside the bounds, which now span 20–30 mm in y, so the selection is
        // cleared on the press itself, before any release.
        QCOMPARE(canvas.view->selectedCount(), 0);
        QTest::mouseRelease(&canvas.window, Qt::LeftButton, {}, screenPoint(40, 50));
    }

    void marqueeStartsAtThreePixels()
    {
        Canvas canvas(withObjects({shape(10, 10, 10, 10), shape(25, 10, 10, 10)}));
        const QPoint start = screenPoint(5, 5);
        QTest::mousePress(&canvas.window, Qt::LeftButton, {}, start);
        // A move of (2, 2) is about 2.8 px and does not start a marquee; the 3 px move below does.
        QTest::mouseMove(&canvas.window, start + QPoint(2, 2));
        QVERIFY(!canvas.view->dragStarted());
        QTest::mouseMove(&canvas.window, start + QPoint(3, 0));
        QVERIFY(canvas.view->dragStarted());
        QTest::mouseMove(&canvas.window, screenPoint(30, 25));
        QTest::mouseRelease(&canvas.window, Qt::LeftButton, {}, screenPoint(30, 25));
        // The marquee (5, 5)–(30, 25) wholly holds object 0 (10–20 mm) but only part of object 1
        // (25–35 mm). Only objects lying fully inside are selected.
        QCOMPARE(canvas.view->selectedIndices(), QList<int>({0}));
        QVERIFY(!canvas.view->dragStarted());

        canvas.drag(screenPoint(5, 5), screenPoint(40, 30));
        QCOMPARE(canvas.view->selectedIndices(), QList<int>({0, 1}));
        // Selection changes add no undo step.
        QCOMPARE(canvas.view->undoCount(), 0);
    }

    void shortMovesChangeNothing()
    {
        Canvas canvas(withObjects({shape(10, 10, 20, 10)}));
        // Moving an object uses the platform start-drag distance, not the 3 px marquee threshold.
        // One pixel short of it nothing starts, yet the press has already set the move cursor.
        const int distance = QGuiApplication::styleHints()->startDragDistance();
        const QPoint from = screenPoint(15, 15);
        QTest::mousePress(&canvas.window, Qt::LeftButton, {}, from);
        QTest::mouseMove(&canvas.window, from + QPoint(distance - 1, 0));
        QVERIFY(!canvas.view->dragStarted());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::SizeAllCursor);
        QTest::mouseRelease(&canvas.window, Qt::LeftButton, {}, from + QPoint(distance - 1, 0));
        // The release below the threshold leaves no undo step; the press alone selected the
        // object.
        QCOMPARE(canvas.view->undoCount(), 0);
        QCOMPARE(canvas.view->selectedIndices(), QList<int>({0}));
    }

    void moveStaysOnThePage()
    {
        EtkObject outside = shape(-5, 30, 10, 10);
        Canvas canvas(withObjects({shape(10, 10, 20, 10), outside}));
        // 200 px is 40 mm, which would move x from 10 to -30. The move stops at the left page
        // edge, 0.
        canvas.drag(screenPoint(15, 15), screenPoint(15, 15) - QPoint(200, 0));
        QCOMPARE(canvas.object(0).x, 0.0);
        QCOMPARE(canvas.view->undoAction(), QStringLiteral("Verschieben"));
        QCOMPARE(canvas.view->undoCount(), 1);

        // Already beyond the left edge: not further out, but back in.
        canvas.drag(screenPoint(2, 35), screenPoint(2, 35) - QPoint(50, 0));
        // Object 1 already starts at -5 mm. Dragging it further left leaves it at -5 and adds no
        // undo step.
        QCOMPARE(canvas.object(1).x, -5.0);
        QCOMPARE(canvas.view->undoCount(), 1);
        // 50 px, or 10 mm, to the right brings it from -5 to 5, which counts as a step.
        canvas.drag(screenPoint(2, 35), screenPoint(12, 35));
        QCOMPARE(canvas.object(1).x, 5.0);
        QCOMPARE(canvas.view->undoCount(), 2);
    }

    void moveSnapsToTheGrid()
    {
        EtkDocument document = withObjects({shape(10, 10, 20, 10)});
        // The grid is anchored at the first label, (3, 3), so each snapped position minus 3 must
        // be an exact multiple of the 5 mm grid.
        document.firstX = document.firstY = 3;
        document.labelWidth = document.labelHeight = 50;
        Canvas canvas(document);
        canvas.view->setGridMm(5);
        canvas.view->setSnapToGrid(true);
        // The offsets are in pixels, one fifth of a millimetre each. The press point stays fixed
        // while the object moves, so a later press need not hit the object and not every drag
        // yields a step; hence the lower bound on the undo count.
        for (const QPoint& by : {QPoint(37, 21), QPoint(-14, 52), QPoint(3, 3)}) {
            canvas.drag(screenPoint(20, 15), screenPoint(20, 15) + by);
            const EtkObject& moved = canvas.object(0);
            QVERIFY2(std::fmod(moved.x - 3, 5) == 0 && std::fmod(moved.y - 3, 5) == 0,
                     qPrintable(QStringLiteral("%1, %2").arg(moved.x).arg(moved.y)));
        }
        QVERIFY(canvas.view->undoCount() >= 2);
    }

    void resizeAtTheRightMiddle()
    {
        Canvas canvas(withObjects({shape(20, 20, 40, 20)}));
        canvas.click(screenPoint(30, 30));
        // Dragging the right-middle handle 300 px (60 mm) left would make the width negative. It
        // stops at 0.1 with the left edge kept at 20; qFuzzyCompare absorbs float error.
        canvas.drag(screenPoint(60, 30), screenPoint(60, 30) - QPoint(300, 0));
        QCOMPARE(canvas.object(0).x, 20.0);
        QVERIFY(qFuzzyCompare(canvas.object(0).width, 0.1));
        QCOMPARE(canvas.view->undoAction(), QStringLiteral("Größe ändern"));

        // The handle now sits at 20.1 mm. Dragging it 500 px (100 mm) right stops the right edge
        // at the 100 mm page edge, and the height is untouched.
        canvas.drag(screenPoint(20.1, 30), screenPoint(20.1, 30) + QPoint(500, 0));
        QCOMPARE(canvas.object(0).x + canvas.object(0).width, 100.0);
        QCOMPARE(canvas.object(0).height, 20.0);
        QCOMPARE(canvas.view->undoCount(), 2);
    }

    void twoObjectsToDoubleWidth()
    {
        Canvas canvas(withObjects({shape(10, 10, 10, 10), shape(30, 10, 10, 10)}));
        canvas.view->selectAll();
        // (40, 15) is the right-middle of the group bounds, 10–40 mm. Dragging it 30 mm right
        // scales the group width from 30 to 60, so each width doubles and object 1's x goes from
        // 10 + 20 to 10 + 40 = 50, in one undo step.
        canvas.drag(screenPoint(40, 15), screenPoint(70, 15));
        QCOMPARE(canvas.object(0).x, 10.0);
        QCOMPARE(canvas.object(0).width, 20.0);
        QCOMPARE(canvas.object(1).x, 50.0);
        QCOMPARE(canvas.object(1).width, 20.0);
        QCOMPARE(canvas.view->undoCount(), 1);
    }

    // A 14 x 2 mm object is 70 x 10 px: its handles would cover all of it,
    // so they sit outside it: a press on the body moves, one just outside
    // an edge resizes, and the handles are drawn outside only.
    void smallObjectMovesFromItsBody()
    {
        // 14 × 2 mm is 70 × 10 px on screen.
        Canvas canvas(withObjects({shape(20, 20, 14, 2, Qt::green)}));
        canvas.click(screenPoint(27, 21));
        QCOMPARE(canvas.view->selectedIndices(), QList<int>({0}));
        const QImage grab = canvas.window.grabWindow();
        saveForLooking(grab, "editor-selection-small.png");
        // Points 2 px inside the top, left and bottom-right edges stay green, so no handle is
        // drawn over the body.
        for (const QPoint& body : {screenPoint(27, 20) + QPoint(0, 2), screenPoint(20, 21) + QPoint(2, 0), screenPoint(34, 22) - QPoint(2, 2)})
            QCOMPARE(grab.pixelColor(body), QColor(Qt::green));
        // 2 px above the top edge lies a handle in (220, 0, 0).
        QCOMPARE(grab.pixelColor(screenPoint(27, 20) - QPoint(0, 2)), QColor(220, 0, 0));

        // A press on the body with 20 px (4 mm) down moves the object: y goes from 20 to 24 and
        // the height stays 2.
        canvas.drag(screenPoint(27, 21), screenPoint(27, 21) + QPoint(0, 20));
        QCOMPARE(canvas.object(0).y, 24.0);
        QCOMPARE(canvas.object(0).height, 2.0);
        QCOMPARE(canvas.view->undoAction(), QStringLiteral("Verschieben"));

        // A press 3 px above the top edge at y 24 followed by 10 px (2 mm) up resizes: the top
        // moves to 22 and the height grows from 2 to 4.
        canvas.drag(screenPoint(27, 24) - QPoint(0, 3), screenPoint(27, 24) - QPoint(0, 13));
        QCOMPARE(canvas.object(0).y, 22.0);
        QCOMPARE(canvas.object(0).height, 4.0);
        QCOMPARE(canvas.view->undoAction(), QStringLiteral("Größe ändern"));
    }

    // The turned top-left corner stays; the change is turned back into the
    // object's own frame and never snapped.
    void turnedObjectResize()
    {
        EtkObject object = shape(30, 20, 20, 10);
        object.angleDeg = 30;
        Canvas canvas(withObjects({object}));
        canvas.view->setGridMm(5);
        canvas.view->setSnapToGrid(true);
        canvas.view->selectObject(0, false);
        const QPointF corner = etkObjectOutline(canvas.object(0)).at(0);
        const QPoint handle = canvas.view->selectionHandles(canvas.view->pageTransform())[4].toPoint();
        // The press point is taken in page millimetres, so the expected change can be computed in
        // the same units as the object.
        const QPointF pressed = canvas.view->pageTransform().inverted().map(QPointF(handle));
        QPoint to = handle + QPoint(20, 10);
        canvas.drag(handle, to);
        // The pointer travel, turned back by -30° into the object's frame, must equal the width
        // and height change to within 1e-9. With snapping on, this shows no grid rounding took
        // place.
        const QPointF delta =
            QTransform().rotate(-30).map(canvas.view->pageTransform().inverted().map(QPointF(to)) - pressed);
        QVERIFY(qAbs(canvas.object(0).width - (20 + delta.x())) < 1e-9);
        QVERIFY(qAbs(canvas.object(0).height - (10 + delta.y())) < 1e-9);
        // The turned first outline point, the top-left corner, must not move.
        QVERIFY(QLineF(etkObjectOutline(canvas.object(0)).at(0), corner).length() < 1e-9);
        QCOMPARE(canvas.object(0).angleDeg, 30.0);
        QCOMPARE(canvas.view->undoAction(), QStringLiteral("Größe ändern"));
    }

    void lockedSelectionStays()
    {
        EtkObject locked = shape(10, 10, 20, 10);
        locked.locked = true;
        Canvas canvas(withObjects({locked}));
        // A drag on a locked object still selects it but moves nothing; the status mentions the
        // lock and the error flag is set.
        canvas.drag(screenPoint(15, 15), screenPoint(35, 25));
        QCOMPARE(canvas.view->selectedIndices(), QList<int>({0}));
        QVERIFY(canvas.view->status().contains(QStringLiteral("gesperrt")));
        QVERIFY(canvas.view->error());
        QCOMPARE(canvas.object(0).x, 10.0);
        QCOMPARE(canvas.view->undoCount(), 0);
        // Nudging the locked selection is refused as well and reports false.
        QVERIFY(!canvas.view->nudgeSelected(1, 0));
    }

    void lockingEditingDropsTheDrag()
    {
        Canvas canvas(withObjects({shape(10, 10, 20, 10)}));
        QTest::mousePress(&canvas.window, Qt::LeftButton, {}, screenPoint(15, 15));
        QTest::mouseMove(&canvas.window, screenPoint(25, 25));
        QVERIFY(canvas.view->dragStarted());
        QVERIFY(!noOverride());
        // Locking mid-drag ends the drag and removes the override cursor at once, so the later
        // move and release change nothing.
        canvas.view->setEditingLocked(true);
        QVERIFY(!canvas.view->dragStarted());
        QVERIFY(noOverride());
        QTest::mouseMove(&canvas.window, screenPoint(30, 30));
        QTest::mouseRelease(&canvas.window, Qt::LeftButton, {}, screenPoint(30, 30));
        QCOMPARE(canvas.view->undoCount(), 0);
        QCOMPARE(canvas.object(0).x, 10.0);
        // Presses are ignored while locked.
        canvas.click(screenPoint(50, 50));
        // Clicking empty page would normally clear the selection; while locked it stays at one.
        QCOMPARE(canvas.view->selectedCount(), 1);
    }

    void cursors()
    {
        EtkObject turned = shape(40, 20, 20, 10);
        turned.angleDeg = 45;
        Canvas canvas(withObjects({turned}));
        canvas.view->selectObject(0, false);
        const QPoint handle0 = canvas.view->selectionHandles(canvas.view->pageTransform())[0].toPoint();
        QTest::mouseMove(&canvas.window, handle0);
        // Hover cursors arrive through queued events, hence the polling check. The shape is set on
        // both the view and the window.
        QTRY_COMPARE(canvas.view->cursor().shape(), Qt::SizeVerCursor);
        QCOMPARE(canvas.window.cursor().shape(), Qt::SizeVerCursor);
        QTest::mouseMove(&canvas.window, screenPoint(90, 50));
        QTRY_COMPARE(canvas.view->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(canvas.window.cursor().shape(), Qt::ArrowCursor);

        // A drag shows its cursor application-wide and takes it away again.
        QTest::mousePress(&canvas.window, Qt::LeftButton, {}, handle0);
        // A press on a handle puts its cursor on the application-wide override stack, and the
        // release takes it off again.
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::SizeVerCursor);
        QTest::mouseRelease(&canvas.window, Qt::LeftButton, {}, handle0);
        QVERIFY(noOverride());

        QVERIFY(canvas.view->beginViewportPan());
        // While a pan is active, a second begin returns false and stacks no further cursor.
        QVERIFY(!canvas.view->beginViewportPan());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::SizeAllCursor);
        canvas.click(screenPoint(90, 50)); // ignored while panning
        QCOMPARE(canvas.view->selectedCount(), 1);
        canvas.view->endViewportPan();
        QVERIFY(noOverride());
        // A second end finds no pan and leaves no override behind.
        canvas.view->endViewportPan();
        QVERIFY(noOverride());
    }

    void paintedSelection()
    {
        EtkObject turned = shape(40, 20, 20, 10, Qt::green);
        turned.angleDeg = 30;
        Canvas canvas(withObjects({shape(10, 30, 10, 10), turned}));
        canvas.view->selectObject(1, false);
        QImage grab = canvas.window.grabWindow();
        saveForLooking(grab, "editor-selection-turned.png");
        const HandlePoints turnedHandles = canvas.view->selectionHandles(canvas.view->pageTransform());
        for (const QPointF& handle : turnedHandles)
            QCOMPARE(grab.pixelColor(handle.toPoint()), QColor(220, 0, 0));
        // The dotted red outline runs along the turned top edge.
        int red = 0;
        // Samples 20–80 % of the way from handle 0 to handle 2, 1 px above the line in three rows.
        // The outline is dotted, so only more than five (230, 0, 0) hits are required.
        const QPointF a = turnedHandles[0], b = turnedHandles[2];
        for (int i = 20; i <= 80; ++i) {
            const QPointF p = a + (b - a) * i / 100.0 + QPointF(0, -1);
            for (int dy = -1; dy <= 1; ++dy) {
                if (grab.pixelColor(p.toPoint() + QPoint(0, dy)) == QColor(230, 0, 0))
                    ++red;
            }
        }
        QVERIFY(red > 5);

        canvas.view->selectAll();
        grab = canvas.window.grabWindow();
        saveForLooking(grab, "editor-selection-two.png");
        // The selection bounds in millimetres are mapped to pixels. At each corner, the pixel and
        // the one 2 px in are handle red (220, 0, 0), while 4 px up and to the left is the darker
        // (150, 0, 0).
        const QRectF box = canvas.view->pageTransform().mapRect(canvas.view->selectionBounds());
        for (const QPointF& corner : corners(box)) {
            QCOMPARE(grab.pixelColor(corner.toPoint()), QColor(220, 0, 0));
            QCOMPARE(grab.pixelColor(corner.toPoint() + QPoint(2, 2)), QColor(220, 0, 0));
            QCOMPARE(grab.pixelColor(corner.toPoint() + QPoint(-4, -4)), QColor(150, 0, 0));
        }

        // During a move the objects show at their new place; nothing is committed yet.
        canvas.view->selectObject(0, false);
        // The press is on object 0 (10–20 × 30–40 mm). A move of 60 px right and 100 px up is 12
        // mm right and 20 mm up, so the object is drawn there before the release, its old place is
        // no longer blue, and nothing is on the undo stack yet.
        QTest::mousePress(&canvas.window, Qt::LeftButton, {}, screenPoint(15, 35));
        QTest::mouseMove(&canvas.window, screenPoint(15, 35) + QPoint(60, -100));
        grab = canvas.window.grabWindow();
        saveForLooking(grab, "editor-selection-moving.png");
        QCOMPARE(grab.pixelColor(screenPoint(15 + 12, 35 - 20)), QColor(Qt::blue));
        QVERIFY(grab.pixelColor(screenPoint(15, 35)) != QColor(Qt::blue));
        QCOMPARE(canvas.view->undoCount(), 0);
        QTest::mouseRelease(&canvas.window, Qt::LeftButton, {}, screenPoint(15, 35) + QPoint(60, -100));
        // The release commits the previewed place: x 10 + 12 = 22 and y 30 - 20 = 10.
        QCOMPARE(canvas.object(0).x, 22.0);
        QCOMPARE(canvas.object(0).y, 10.0);
    }
};

MARVOLECT_TEST_MAIN(TestLabelViewPointer)
#include "tst_labelview_pointer.moc"
