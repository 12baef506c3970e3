// Formatting-frame layout: numbering, placement modes, bindings, boxes
// set by the editor, and documents with values out of range.

#include "document/EtkDocument.h"
#include "document/EtkGeometry.h"
#include "document/EtkLayout.h"
#include "document/EtkRotation.h"
#include "etk_fixtures.h"
#include "language/Translation.h"
#include "testmain.h"

#include <climits>
#include <limits>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Frame 1 at (10, 20, 33, 11): inner area (11.5, 21.5, 30, 8).
const QRectF frameBox(10, 20, 33, 11);
// The inset is at most 1.5 per side, so frameBox shrinks by 3 in each direction: 33 - 3 = 30 and
// 11 - 3 = 8.
const QRectF innerArea(11.5, 21.5, 30, 8);

// Builds an object bound to a frame number with an alignment mode and offset in millimetres; frame
// 1 by default.
EtkObject bound(ObjectKind kind, const QRectF& box, int mode, double offset = 0, int frame = 1)
{
    EtkObject object = makeObject(kind, box);
    object.frameIndex = frame;
    object.frameAlignment = mode;
    object.frameOffsetMm = offset;
    return object;
}

// The given objects come first and frame 1 is appended last, so a bound object always precedes its
// frame in the list.
EtkDocument withFrame(QList<EtkObject> others)
{
    EtkDocument document = newEtkDocument();
    document.objects = others;
    document.objects.append(makeFrame(1, frameBox));
    return document;
}

QString missingFrameWarning()
{
    return tx("Mindestens eine Zuordnung verweist auf einen fehlenden oder leeren Formatierungsrahmen.");
}

} // namespace

class EtkLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void frameInset_data()
    {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QRectF>("inner");
        // The rows fit an inset of the smaller of 1.5 and a quarter of each side: 2/4 = 0.5 across
        // and 10/4 = 2.5 capped to 1.5 down; 4/4 = 1.
        QTest::newRow("2 x 10: 0.5 across, 1.5 down") << QRectF(10, 20, 2, 10) << QRectF(10.5, 21.5, 1, 7);
        QTest::newRow("20 x 20: 1.5 each side") << QRectF(0, 0, 20, 20) << QRectF(1.5, 1.5, 17, 17);
        QTest::newRow("4 x 4: a quarter") << QRectF(0, 0, 4, 4) << QRectF(1, 1, 2, 2);
    }

    void frameInset()
    {
        QFETCH(QRectF, frame);
        QFETCH(QRectF, inner);
        ETK_COMPARE_RECT(etkFrameInnerArea(frame), inner);
        // A bound text fills the inner area.
        EtkDocument document = newEtkDocument();
        document.objects = {bound(ObjectKind::Text, {0, 0, 1, 1}, 0), makeFrame(1, frame)};
        updateEtkLayout(document);
        // A text bound in mode 0 fills the inner area whatever its own box.
        ETK_COMPARE_RECT(boxOf(document.objects[0]), inner);
    }

    void placementModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("offset");
        QTest::addColumn<QSizeF>("saved");
        QTest::addColumn<QRectF>("placed");
        const QSizeF barcode(10, 5);
        // Inner area (11.5, 21.5, 30, 8): right-aligned x = 11.5 + 30 - 10 = 31.5, and the offset
        // moves it down, 21.5 + 1 = 22.5.
        QTest::newRow("right, offset 1") << 2 << 1.0 << barcode << QRectF(31.5, 22.5, 10, 5);
        // Only 8 - 5 = 3 mm are free vertically, so an offset of 9 is cut to 3: y = 24.5.
        QTest::newRow("right, offset limited to the free 3 mm") << 2 << 9.0 << barcode << QRectF(31.5, 24.5, 10, 5);
        // Centred x = 11.5 + (30 - 10) / 2 = 21.5.
        QTest::newRow("centred") << 0 << 1.0 << barcode << QRectF(21.5, 22.5, 10, 5);
        QTest::newRow("left") << 1 << 1.0 << barcode << QRectF(11.5, 22.5, 10, 5);
        // Mode 3 takes the full inner width and keeps the saved height; mode 4 takes the whole
        // inner area and ignores the offset.
        QTest::newRow("full width") << 3 << 1.0 << barcode << QRectF(11.5, 22.5, 30, 5);
        QTest::newRow("filled") << 4 << 1.0 << barcode << QRectF(11.5, 21.5, 30, 8);
        // A saved size larger than the inner area is reduced to it.
        QTest::newRow("centred, larger than the frame") << 0 << 1.0 << QSizeF(40, 20) << QRectF(11.5, 21.5, 30, 8);
        // With no saved size the object fills the inner area.
        QTest::newRow("left, no saved size") << 1 << 0.0 << QSizeF(0, 0) << QRectF(11.5, 21.5, 30, 8);
    }

    void placementModes()
    {
        QFETCH(int, mode);
        QFETCH(double, offset);
        QFETCH(QSizeF, saved);
        QFETCH(QRectF, placed);
        // Barcodes, graphics and shapes share these rules; texts follow their own, tested below.
        for (const ObjectKind kind : {ObjectKind::Barcode, ObjectKind::Graphic, ObjectKind::Shape}) {
            EtkDocument document = withFrame({bound(kind, QRectF(QPointF(70, 70), saved), mode, offset)});
            updateEtkLayout(document);
            const EtkObject& object = document.objects[0];
            ETK_COMPARE_RECT(boxOf(object), placed);
            // The object's own box is kept in savedBounds while its placed box follows the frame,
            // and the stored size matches the placed box.
            QVERIFY(object.savedBounds);
            ETK_COMPARE_RECT(*object.savedBounds, QRectF(QPointF(70, 70), saved));
            QCOMPARE(object.storedWidth, placed.width());
            QCOMPARE(object.storedHeight, placed.height());
            // A second pass places it in the same spot.
            updateEtkLayout(document);
            ETK_COMPARE_RECT(boxOf(document.objects[0]), placed);
        }
    }

    void boundTextFillsInnerArea()
    {
        for (int mode = 0; mode <= 4; ++mode) {
            EtkObject text = bound(ObjectKind::Text, {0, 0, 10, 5}, mode, 2.5);
            text.rotation = 90;
            text.layoutRotation = 90;
            EtkDocument document = withFrame({text});
            updateEtkLayout(document);
            const EtkObject& placed = document.objects[0];
            // Every mode fills the inner area for a text; mode and offset move into textFitMode
            // and textOffsetMm instead.
            ETK_COMPARE_RECT(boxOf(placed), innerArea);
            QCOMPARE(placed.textFitMode, mode);
            QCOMPARE(placed.textOffsetMm, 2.5);
            // The stored size is in the text's own axes: a quarter-turned text in the 30 by 8 area
            // is 8 wide and 30 high.
            QCOMPARE(placed.storedWidth, 8.0); // own axes of a quarter-turned text
            QCOMPARE(placed.storedHeight, 30.0);
        }
    }

    void relativePlacement()
    {
        EtkObject text = bound(ObjectKind::Text, {0, 0, 10, 5}, 1, 2.5);
        text.framePlacement = QRectF(0.1, 0.25, 0.5, 0.5);
        EtkDocument document = withFrame({text});
        updateEtkLayout(document);
        // framePlacement holds fractions of the inner area: 11.5 + 0.1 × 30 = 14.5, 21.5 + 0.25 ×
        // 8 = 23.5, width 0.5 × 30 = 15, height 0.5 × 8 = 4.
        ETK_COMPARE_RECT(boxOf(document.objects[0]), QRectF(14.5, 23.5, 15, 4));
        // With a relative placement the text offset is dropped to 0.
        QCOMPARE(document.objects[0].textOffsetMm, 0.0);
        QCOMPARE(document.objects[0].textFitMode, 1);
    }

    void missingFramesDropBindings()
    {
        EtkDocument document = newEtkDocument();
        EtkObject first = bound(ObjectKind::Barcode, {1, 2, 3, 4}, 0, 1, 3);
        first.savedBounds = QRectF(0, 0, 9, 9);
        first.framePlacement = QRectF(0, 0, 1, 1);
        EtkObject second = bound(ObjectKind::Text, {5, 6, 7, 8}, 4, 1, 2);
        second.textOffsetMm = 1;
        // The first object names frame 3, which does not exist; the second names frame 2, which
        // has zero width.
        document.objects = {first, second, makeFrame(2, {0, 0, 0, 10})}; // frame 2 is empty
        updateEtkLayout(document);
        // Running the layout twice must still leave a single warning.
        updateEtkLayout(document);
        QCOMPARE(document.warnings, QStringList{missingFrameWarning()});
        for (int i = 0; i < 2; ++i) {
            const EtkObject& object = document.objects[i];
            // Every trace of the binding is cleared, while the boxes stay where they were and the
            // stored size is taken from them.
            QCOMPARE(object.frameIndex, 0);
            QVERIFY(!object.savedBounds);
            QCOMPARE(object.framePlacement, QRectF());
            QCOMPARE(object.frameOffsetMm, 0.0);
            QCOMPARE(object.textOffsetMm, 0.0);
        }
        ETK_COMPARE_RECT(boxOf(document.objects[0]), QRectF(1, 2, 3, 4));
        ETK_COMPARE_RECT(boxOf(document.objects[1]), QRectF(5, 6, 7, 8));
        QCOMPARE(document.objects[0].storedWidth, 3.0);
        QCOMPARE(document.objects[0].storedHeight, 4.0);
    }

    void frameFoundOutsideDrawingOrder()
    {
        EtkDocument document = newEtkDocument();
        document.objects = {bound(ObjectKind::Shape, {0, 0, 10, 5}, 4)};
        // A frame is found even when it sits in outsideObjects.
        document.outsideObjects = {makeFrame(1, frameBox)};
        updateEtkLayout(document);
        ETK_COMPARE_RECT(boxOf(document.objects[0]), innerArea);
        QVERIFY(document.warnings.isEmpty());
    }

    void numbering_data()
    {
        QTest::addColumn<QList<int>>("texts"); // numbers of the numbered texts
        QTest::addColumn<int>("lastTextNumber");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("lastAfter");
        // A new text gets one more than the larger of the highest number in use and the counter:
        // max(7, 0) + 1 = 8, max(5, 8) + 1 = 9.
        QTest::newRow("highest 7, counter 0") << QList<int>{3, 7} << 0 << 8 << 8;
        QTest::newRow("highest 5, counter 8") << QList<int>{5} << 8 << 9 << 9;
        QTest::newRow("none, counter 0") << QList<int>{} << 0 << 1 << 1;
        // A negative counter counts as 0, so the first text gets 1.
        QTest::newRow("negative counter") << QList<int>{} << -4 << 1 << 1;
        // When INT_MAX is taken, the lowest free number is used instead, 3 here, and the counter
        // stays at INT_MAX.
        QTest::newRow("counter at the top: lowest free") << QList<int>{1, 2, INT_MAX} << 0 << 3 << INT_MAX;
    }

    void numbering()
    {
        QFETCH(QList<int>, texts);
        QFETCH(int, lastTextNumber);
        QFETCH(int, expected);
        QFETCH(int, lastAfter);
        EtkDocument document = newEtkDocument();
        document.lastTextNumber = lastTextNumber;
        // Number 0 marks the text as not yet numbered.
        document.objects.append(makeObject(ObjectKind::Text, {}, 0));
        for (const int number : texts)
            document.outsideObjects.append(makeObject(ObjectKind::Text, {}, number));
        updateEtkLayout(document);
        QCOMPARE(document.objects[0].number, expected);
        QCOMPARE(document.lastTextNumber, lastAfter);
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(document.outsideObjects[i].number, texts[i]); // never renumbered
    }

    void numberingByKind()
    {
        EtkDocument document = newEtkDocument();
        document.lastBarcodeNumber = 4;
        // Barcodes, texts and frames are numbered separately; frames with 0 or negative numbers
        // get new ones.
        document.objects = {makeObject(ObjectKind::Barcode, {}, 0), makeFrame(0, {0, 0, 5, 5}),
                            makeObject(ObjectKind::Text, {}, 0), makeObject(ObjectKind::Graphic, {}, 0),
                            makeFrame(6, {0, 0, 5, 5})};
        document.outsideObjects = {makeFrame(-2, {0, 0, 5, 5}), makeObject(ObjectKind::Barcode, {}, 2)};
        updateEtkLayout(document);
        // The barcode counter 4 beats the outside barcode 2, so the new barcode gets 5.
        QCOMPARE(document.objects[0].number, 5);
        // The highest frame in use is 6, so the frame in objects gets 7 and the one in
        // outsideObjects 8, objects being numbered first.
        QCOMPARE(document.objects[1].frameNumber, 7);
        QCOMPARE(document.objects[2].number, 1);
        QCOMPARE(document.objects[3].number, 0); // graphics carry no number
        QCOMPARE(document.outsideObjects[0].frameNumber, 8);
        // Both counters advance to the numbers just given.
        QCOMPARE(document.lastBarcodeNumber, 5);
        QCOMPARE(document.lastTextNumber, 1);

        // A number once given is not given again, even after its object is gone.
        document.objects.removeAt(2);
        document.objects.append(makeObject(ObjectKind::Text, {}, 0));
        updateEtkLayout(document);
        // The counter still holds 1 from the removed text, so the new text gets 2 and number 1 is
        // not reused.
        QCOMPARE(document.objects.last().number, 2);
    }

    void savedBoxTurnsWithObject_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QRectF>("saved");
        QTest::addColumn<QRectF>("turned");
        // The saved box turns about its top left by the change from layoutRotation to rotation:
        // from 0 to 90, (30, 0) goes to (0, -30) and (0, 5) to (5, 0), giving (10, -10, 5, 30).
        QTest::newRow("0 to 90 about top left") << 0 << 90 << QRectF(10, 20, 30, 5) << QRectF(10, -10, 5, 30);
        // A half turn about (10, 20) maps the box to x -20..10 and y 15..20.
        QTest::newRow("0 to 180") << 0 << 180 << QRectF(10, 20, 30, 5) << QRectF(-20, 15, 30, 5);
        QTest::newRow("0 to 270") << 0 << 270 << QRectF(10, 20, 30, 5) << QRectF(5, 20, 5, 30);
        QTest::newRow("90 back to 0") << 90 << 0 << QRectF(10, -10, 5, 30) << QRectF(10, 20, 30, 5);
        // From 270 to 90 is a half turn, ending where a turn from 0 to 90 would.
        QTest::newRow("270 to 90") << 270 << 90 << QRectF(5, 20, 5, 30) << QRectF(10, -10, 5, 30);
    }

    void savedBoxTurnsWithObject()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QRectF, saved);
        QFETCH(QRectF, turned);
        EtkObject object = bound(ObjectKind::Graphic, {0, 0, 1, 1}, 4);
        object.savedBounds = saved;
        object.layoutRotation = from;
        object.rotation = to;
        EtkDocument document = withFrame({object});
        updateEtkLayout(document);
        QVERIFY(document.objects[0].savedBounds);
        ETK_COMPARE_RECT(*document.objects[0].savedBounds, turned);
        // layoutRotation is brought up to the current rotation so the next pass does not turn the
        // box again.
        QCOMPARE(document.objects[0].layoutRotation, to);
    }

    void frameAssignmentRefusals_data()
    {
        QTest::addColumn<qint64>("index");
        // The object list is barcode (0), empty frame 2 (1), frame 1 (2); each row breaks one
        // precondition of a frame assignment.
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("mode");
        // Valid modes are 0 to 4.
        QTest::newRow("mode 5") << qint64(0) << 1 << 5;
        QTest::newRow("mode -1") << qint64(0) << 1 << -1;
        QTest::newRow("negative frame") << qint64(0) << -1 << 0;
        QTest::newRow("no such frame") << qint64(0) << 9 << 0;
        // Frame 2 has zero height and counts as empty.
        QTest::newRow("empty frame") << qint64(0) << 2 << 0;
        // A frame cannot itself be bound to a frame.
        QTest::newRow("a frame as object") << qint64(1) << 2 << 0;
        QTest::newRow("index -1") << qint64(-1) << 1 << 0;
        // Index 3 is one past the three-entry list.
        QTest::newRow("index past the end") << qint64(3) << 1 << 0;
        QTest::newRow("huge index") << qint64(1) << 0 << 0; // replaced below
    }

    void frameAssignmentRefusals()
    {
        QFETCH(qint64, index);
        QFETCH(int, frame);
        QFETCH(int, mode);
        if (QByteArray(QTest::currentDataTag()) == "huge index")
            index = std::numeric_limits<qint64>::max();
        EtkDocument document = withFrame({makeObject(ObjectKind::Barcode, {1, 1, 5, 5}, 1),
                                          makeFrame(2, {0, 0, 10, 0})});
        const EtkDocument before = document;
        QVERIFY(!setEtkFrameAssignment(document, index, frame, mode));
        // A refused assignment must return false and leave the document unchanged.
        QVERIFY(document == before);
    }

    void bindAndRebind()
    {
        EtkObject barcode = makeObject(ObjectKind::Barcode, {70, 70, 10, 5}, 1);
        EtkDocument document = withFrame({barcode});
        document.objects.append(makeFrame(2, {100, 100, 23, 13}));
        // Binding to frame 1 in mode 2 keeps the old box as savedBounds and places the barcode
        // right-aligned: 11.5 + 30 - 10 = 31.5 at the inner top.
        QVERIFY(setEtkFrameAssignment(document, 0, 1, 2));
        EtkObject placed = document.objects[0];
        QCOMPARE(placed.frameIndex, 1);
        QCOMPARE(placed.frameAlignment, 2);
        ETK_COMPARE_RECT(*placed.savedBounds, QRectF(70, 70, 10, 5));
        ETK_COMPARE_RECT(boxOf(placed), QRectF(31.5, 21.5, 10, 5));

        // Same frame and mode: a relative placement stays.
        document.objects[0].framePlacement = QRectF(0, 0, 0.5, 0.5);
        document.objects[0].frameOffsetMm = 1;
        // Rebinding to the same frame and mode keeps the relative placement.
        QVERIFY(setEtkFrameAssignment(document, 0, 1, 2));
        QCOMPARE(document.objects[0].framePlacement, QRectF(0, 0, 0.5, 0.5));

        // Another frame: placement and offset cleared, the first saved box kept.
        QVERIFY(setEtkFrameAssignment(document, 0, 2, 0));
        placed = document.objects[0];
        QCOMPARE(placed.framePlacement, QRectF());
        QCOMPARE(placed.frameOffsetMm, 0.0);
        // The saved box is still the one from before the first binding, not the box placed in
        // frame 1.
        ETK_COMPARE_RECT(*placed.savedBounds, QRectF(70, 70, 10, 5));
        ETK_COMPARE_RECT(boxOf(placed), QRectF(106.5, 101.5, 10, 5));
    }

    void release_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("heightFit");
        // Only a text released from mode 4 keeps the height fit.
        QTest::newRow("text filled") << int(ObjectKind::Text) << 4 << true;
        QTest::newRow("text centred") << int(ObjectKind::Text) << 0 << false;
        QTest::newRow("barcode filled") << int(ObjectKind::Barcode) << 4 << false;
    }

    void release()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(bool, heightFit);
        EtkObject object = bound(ObjectKind(kind), {0, 0, 10, 5}, mode, 1);
        object.framePlacement = QRectF(0, 0, 0.5, 0.5);
        EtkDocument document = withFrame({object});
        updateEtkLayout(document);
        const QRectF inFrame = boxOf(document.objects[0]);
        // Frame 0 releases the binding; the object stays where the frame placed it.
        QVERIFY(setEtkFrameAssignment(document, 0, 0, 0));
        const EtkObject& released = document.objects[0];
        QCOMPARE(released.frameIndex, 0);
        QVERIFY(!released.savedBounds);
        QCOMPARE(released.framePlacement, QRectF());
        QCOMPARE(released.frameOffsetMm, 0.0);
        QCOMPARE(released.textHeightFit, heightFit);
        ETK_COMPARE_RECT(boxOf(released), inFrame);
        // Releasing an unbound object is no error.
        QVERIFY(setEtkFrameAssignment(document, 0, 0, 3));
    }

    void resizeFreeText_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("fitMode");
        QTest::addColumn<double>("textHeight");
        QTest::addColumn<double>("widthPercent");
        // Starting from a 20 by 5 box with text height 3: the height scales with the box height
        // and the width percent with the width ratio divided by the height ratio, so 40 by 10
        // gives 6 and 2/2 = 100.
        QTest::newRow("twice the size") << QSizeF(40, 10) << -1 << 6.0 << 100.0;
        QTest::newRow("twice as wide") << QSizeF(40, 5) << -1 << 3.0 << 200.0;
        QTest::newRow("twice as high") << QSizeF(20, 10) << -1 << 6.0 << 50.0;
        // The width percent is kept between 1 and 1000: 20000 wide gives 1000, and 1 by 50 gives
        // height 30 with (1/20)/10 = 0.5 raised to 1.
        QTest::newRow("width percent at most 1000") << QSizeF(20000, 5) << -1 << 3.0 << 1000.0;
        QTest::newRow("width percent at least 1") << QSizeF(1, 50) << -1 << 30.0 << 1.0;
        // A text with a fit mode other than -1 keeps its font size on resize, as does a resize to
        // zero.
        QTest::newRow("fitted text keeps its font") << QSizeF(40, 10) << 0 << 3.0 << 100.0;
        QTest::newRow("zero size keeps its font") << QSizeF(0, 0) << -1 << 3.0 << 100.0;
    }

    void resizeFreeText()
    {
        QFETCH(QSizeF, size);
        QFETCH(int, fitMode);
        QFETCH(double, textHeight);
        QFETCH(double, widthPercent);
        EtkObject text = makeObject(ObjectKind::Text, {5, 5, 20, 5});
        text.textHeightMm = 3;
        text.textFitMode = fitMode;
        EtkDocument document = newEtkDocument();
        document.objects = {text};
        updateEtkLayout(document);
        setEtkObjectBounds(document, 0, QRectF(QPointF(5, 5), size));
        const EtkObject& resized = document.objects[0];
        ETK_COMPARE_RECT(boxOf(resized), QRectF(QPointF(5, 5), size));
        ETK_COMPARE_NEAR(resized.textHeightMm, textHeight);
        ETK_COMPARE_NEAR(resized.textWidthPercent, widthPercent);
        QCOMPARE(resized.storedWidth, size.width());
    }

    void resizeTurnedFreeTextUsesOwnAxes()
    {
        EtkObject text = makeObject(ObjectKind::Text, {5, 5, 5, 20});
        text.rotation = 90;
        text.textHeightMm = 3;
        EtkDocument document = newEtkDocument();
        document.objects = {text};
        updateEtkLayout(document);
        // Turned 90, the 5 by 20 box is 20 long and 5 high in the text's own axes; 5 by 40 doubles
        // its own width only, so height stays 3 and width becomes 200 percent.
        setEtkObjectBounds(document, 0, {5, 5, 5, 40}); // twice as long along its own x axis
        ETK_COMPARE_NEAR(document.objects[0].textHeightMm, 3);
        ETK_COMPARE_NEAR(document.objects[0].textWidthPercent, 200);
    }

    void boundsIgnoredForBadArguments()
    {
        EtkDocument document = withFrame({makeObject(ObjectKind::Text, {1, 1, 5, 5}, 1)});
        const EtkDocument before = document;
        // The list holds the text and frame 1, so -1, 2 and the lowest qint64 are all out of
        // range; negative sizes are refused too, and none of these may change the document.
        setEtkObjectBounds(document, -1, {0, 0, 1, 1});
        setEtkObjectBounds(document, 2, {0, 0, 1, 1});
        setEtkObjectBounds(document, std::numeric_limits<qint64>::min(), {0, 0, 1, 1});
        setEtkObjectBounds(document, 0, {0, 0, -1, 1});
        setEtkObjectBounds(document, 0, {0, 0, 1, -1});
        QVERIFY(document == before);
    }

    void resizeInFrameStoresRelativePlacement_data()
    {
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<QRectF>("placement");
        QTest::addColumn<bool>("heightFit");
        // The box is stored as fractions of the inner area (11.5, 21.5, 30, 8): (14.5 - 11.5) / 30
        // = 0.1, (23.5 - 21.5) / 8 = 0.25.
        QTest::newRow("inside") << QRectF(14.5, 23.5, 15, 4) << QRectF(0.1, 0.25, 0.5, 0.5) << false;
        // A box outside the frame is pulled inside: at x 40 the 15 mm box ends at the right edge,
        // fraction 0.5, and above the frame y becomes 0.
        QTest::newRow("moved into the frame") << QRectF(40, 10, 15, 4) << QRectF(0.5, 0, 0.5, 0.5) << false;
        // A box larger than the frame covers it fully and switches on the height fit.
        QTest::newRow("larger than the frame") << QRectF(0, 0, 50, 20) << QRectF(0, 0, 1, 1) << true;
    }

    void resizeInFrameStoresRelativePlacement()
    {
        QFETCH(QRectF, box);
        QFETCH(QRectF, placement);
        QFETCH(bool, heightFit);
        EtkDocument document = withFrame({bound(ObjectKind::Text, {0, 0, 10, 5}, 0)});
        updateEtkLayout(document);
        setEtkObjectBounds(document, 0, box);
        const EtkObject& text = document.objects[0];
        ETK_COMPARE_RECT(text.framePlacement, placement);
        QCOMPARE(text.textHeightFit, heightFit);
        const QRectF expected(innerArea.x() + placement.x() * 30, innerArea.y() + placement.y() * 8,
                              placement.width() * 30, placement.height() * 8);
        ETK_COMPARE_RECT(boxOf(text), expected);
        QCOMPARE(text.frameIndex, 1);
    }

    void resizeTurnedBarcodeInFrameKeepsAspect()
    {
        EtkObject barcode = bound(ObjectKind::Barcode, {0, 0, 10, 5}, 0);
        EtkDocument document = withFrame({barcode});
        updateEtkLayout(document);
        document.objects[0].rotation = 90; // turned since the last layout
        setEtkObjectBounds(document, 0, {11.5, 21.5, 40, 10});
        // The requested 40 by 10 is scaled by 30/40 to fit the 30 mm inner width, giving 30 by
        // 7.5, and 7.5 / 8 = 0.9375.
        ETK_COMPARE_RECT(document.objects[0].framePlacement, QRectF(0, 0, 1, 0.9375));
    }

    void movingBoundGraphicMovesTheFrame()
    {
        EtkObject outside = bound(ObjectKind::Shape, {0, 0, 2, 2}, 1);
        EtkDocument document = withFrame({bound(ObjectKind::Graphic, {0, 0, 10, 5}, 1),
                                          bound(ObjectKind::Barcode, {0, 0, 3, 3}, 4),
                                          makeObject(ObjectKind::Text, {50, 50, 5, 5})});
        document.outsideObjects = {outside};
        updateEtkLayout(document);
        ETK_COMPARE_RECT(boxOf(document.objects[0]), QRectF(11.5, 21.5, 10, 5));
        // Moving the left-aligned graphic by (5, 5) moves frame 1 (index 3) from (10, 20) to (15,
        // 25).
        setEtkObjectBounds(document, 0, {16.5, 26.5, 10, 5});
        ETK_COMPARE_RECT(boxOf(document.objects[3]), QRectF(15, 25, 33, 11));
        ETK_COMPARE_RECT(boxOf(document.objects[0]), QRectF(16.5, 26.5, 10, 5));
        // The moved graphic's saved box moves with it, from (0, 0) to (5, 5).
        ETK_COMPARE_RECT(*document.objects[0].savedBounds, QRectF(5, 5, 10, 5));
        // The filled barcode follows the new inner area, and its saved box shifts by (5, 5) as
        // well.
        ETK_COMPARE_RECT(boxOf(document.objects[1]), QRectF(16.5, 26.5, 30, 8));
        ETK_COMPARE_RECT(*document.objects[1].savedBounds, QRectF(5, 5, 3, 3));
        ETK_COMPARE_RECT(boxOf(document.objects[2]), QRectF(50, 50, 5, 5));
        // The bound shape in outsideObjects keeps its saved box but is placed at the new inner top
        // left.
        ETK_COMPARE_RECT(*document.outsideObjects[0].savedBounds, QRectF(0, 0, 2, 2));
        ETK_COMPARE_RECT(boxOf(document.outsideObjects[0]), QRectF(16.5, 26.5, 2, 2));
    }

    void resizingBoundGraphicKeepsItsNewSize()
    {
        EtkDocument document = withFrame({bound(ObjectKind::Graphic, {0, 0, 10, 5}, 1)});
        updateEtkLayout(document);
        setEtkObjectBounds(document, 0, {13.5, 23.5, 20, 4});
        const EtkObject& graphic = document.objects[0];
        // A resize makes the new box the saved box and stores its distance below the inner top as
        // the offset: 23.5 - 21.5 = 2.
        ETK_COMPARE_RECT(*graphic.savedBounds, QRectF(13.5, 23.5, 20, 4));
        QCOMPARE(graphic.frameOffsetMm, 2.0);
        ETK_COMPARE_RECT(boxOf(graphic), QRectF(11.5, 23.5, 20, 4)); // mode 1 keeps it left
        // Unlike a move, a resize leaves the frame where it was.
        ETK_COMPARE_RECT(boxOf(document.objects[1]), frameBox);
    }

    void valuesOutOfRangeDoNotBreakAnything()
    {
        EtkDocument document = newEtkDocument();
        document.lastTextNumber = INT_MAX;
        document.lastBarcodeNumber = INT_MIN;
        // Out-of-range values: NaN and infinite boxes, an INT_MIN number, an unknown rotation, an
        // INT_MAX frame index and NaN text width.
        EtkObject text = makeObject(ObjectKind::Text, {notANumber, 0, inf, -5}, INT_MIN);
        text.frameIndex = INT_MAX;
        text.rotation = 12345;
        text.layoutRotation = -7;
        text.savedBounds = QRectF(notANumber, inf, -inf, notANumber);
        text.textWidthPercent = notANumber;
        EtkObject barcode = bound(ObjectKind::Barcode, {1e308, -1e308, 1e308, 1e308}, 99, notANumber, INT_MAX);
        barcode.framePlacement = QRectF(notANumber, 0, inf, 1);
        EtkObject graphic = bound(ObjectKind::Graphic, {0, 0, 1, 1}, -3, -inf, -5);
        // A frame that names itself as its own frame.
        EtkObject selfBound = makeFrame(INT_MAX, {0, 0, inf, 1e308});
        selfBound.frameIndex = INT_MAX;
        EtkObject nanFrame = makeFrame(3, {notANumber, notANumber, notANumber, notANumber});
        EtkObject hugeAngle = makeObject(ObjectKind::Shape, {1, 1, 1, 1});
        hugeAngle.angleDeg = 1e300;
        document.objects = {text, barcode, graphic, selfBound, nanFrame, hugeAngle,
                            bound(ObjectKind::Shape, {0, 0, 1, 1}, 0, 0, 3)};
        document.outsideObjects = {makeObject(ObjectKind::Text, {}, INT_MAX), makeObject(ObjectKind::Text, {}, 0)};

        updateEtkLayout(document);
        for (const QList<EtkObject>* list : {&document.objects, &document.outsideObjects}) {
            for (const EtkObject& object : *list) {
                if (object.kind == ObjectKind::Text || object.kind == ObjectKind::Barcode)
                    QVERIFY(object.number > 0);
                if (object.kind == ObjectKind::Frame)
                    QVERIFY(object.frameNumber > 0);
            }
        }
        // The first text and the unnumbered outside text must not end up with the same number.
        QVERIFY(document.objects[0].number != document.outsideObjects[1].number);
        QCOMPARE(document.objects[3].frameIndex, 0); // a frame is never placed into a frame
        // An infinite frame width is kept as it is.
        QCOMPARE(boxOf(document.objects[3]).width(), inf);

        // Indexes run from -1 to one past the end so both out-of-range ends are tried along with
        // each valid object; these calls only have to return.
        for (qsizetype i = -1; i <= document.objects.size(); ++i) {
            setEtkObjectBounds(document, i, {1, 2, 3, 4});
            setEtkObjectBounds(document, i, {notANumber, notANumber, notANumber, notANumber});
            setEtkObjectBounds(document, i, {-1e308, 1e308, 1e308, inf});
            setEtkFrameAssignment(document, i, INT_MAX, 4);
            setEtkFrameAssignment(document, i, 3, 0);
            setEtkFrameAssignment(document, i, 0, 0);
            if (i >= 0 && i < document.objects.size()) {
                const EtkObject& object = document.objects[i];
                etkObjectExtent(object);
                etkObjectContains(object, {1, 1}, notANumber);
                etkCounterclockwiseAngle(object);
            }
        }
        // Quarter turns, huge angles and an absolute 45 are applied free and fixed to one object,
        // all objects, and a list with a repeated index.
        for (const double angle : {90.0, -90.0, 1e300, -1e300, 45.0}) {
            for (const bool free : {false, true}) {
                EtkRotationRequest request;
                request.angle = angle;
                request.free = free;
                request.absolute = angle == 45.0;
                rotateEtkObjects(document, {5}, request);
                rotateEtkObjects(document, {0, 1, 2, 3, 4, 5, 6}, request);
                request.aroundCenter = true;
                rotateEtkObjects(document, {6, 5, 6}, request);
            }
        }
        // The grid pitch and a last layout must also cope with rotation INT_MIN.
        document.rotation = INT_MIN;
        labelGridPitch(document);
        updateEtkLayout(document);
    }
};

MARVOLECT_TEST_MAIN(EtkLayoutTest)
#include "tst_etklayout.moc"
