// Turning objects: quarter-turn steps, free angles, pivots, bound objects
// and the requests that are refused without a change.

#include "document/EtkDocument.h"
#include "document/EtkRotation.h"
#include "etk_fixtures.h"
#include "testmain.h"

#include <limits>

using namespace marvolect;
using namespace marvolect::testing;

namespace {


// A quarter-turn step (not free, not absolute); aroundCenter picks the centre of the turned
// objects' box as pivot instead of its top-left corner.
EtkRotationRequest step(double angle, bool aroundCenter = false)
{
    return EtkRotationRequest{angle, false, false, aroundCenter};
}

// A free turn by angle, relative to the present free angle unless absolute is set.
EtkRotationRequest freeTurn(double angle, bool absolute = false)
{
    return EtkRotationRequest{angle, true, absolute, false};
}

// NaN never compares equal; a copy with NaN boxes replaced compares the rest.
EtkDocument comparable(EtkDocument document)
{
    // Replaces NaN in each object's x, y, width and height with -12345, so an unchanged document
    // with a NaN box still compares equal to its earlier copy.
    for (EtkObject& object : document.objects) {
        for (double* value : {&object.x, &object.y, &object.width, &object.height}) {
            if (std::isnan(*value))
                *value = -12345;
        }
    }
    return document;
}

} // namespace

// Registered so the rotation tests can pass a request through a data column and QFETCH.
Q_DECLARE_METATYPE(marvolect::EtkRotationRequest)

class EtkRotationTest : public QObject
{
    Q_OBJECT

private slots:
    // rotation is the stored quarter-turn state and angleDeg the free angle. A left step from
    // upright (10, 20, 30, 10) gives rotation 90 and (10, -10, 10, 30): x stays 10, width and
    // height swap, and the new bottom edge 20 is the old top.
    void singleObject_data()
    {
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<double>("angleDeg");
        QTest::addColumn<EtkRotationRequest>("request");
        QTest::addColumn<int>("turn");
        QTest::addColumn<double>("freeAngle");
        QTest::addColumn<QRectF>("turned");
        const QRectF upright(10, 20, 30, 10);
        const QRectF quarter(10, -10, 10, 30); // the same text after a left quarter turn
        QTest::newRow("step left") << upright << 0 << 0.0 << step(-90) << 90 << 0.0 << quarter;
        QTest::newRow("step right back") << quarter << 90 << 0.0 << step(90) << 0 << 0.0 << upright;
        QTest::newRow("step left again") << quarter << 90 << 0.0 << step(-90) << 180 << 0.0
                                         << QRectF(-20, 10, 30, 10);
        QTest::newRow("free 30") << upright << 0 << 0.0 << freeTurn(30) << 0 << 30.0 << upright;
        // The free 30 degrees is dropped: a right step gives rotation 270 and the same box (0, 20,
        // 10, 30) as a right step from upright.
        QTest::newRow("step right from free 30") << upright << 0 << 30.0 << step(90) << 270 << 0.0
                                                 << QRectF(0, 20, 10, 30);
        // Change amount 60, not the requested 90: the anchor turns by 60 about the centre
        // ((15√3 − 5)/2 + 10, (15 + 5√3)/2 + 20) of the turned text's extent.
        const double root3 = std::sqrt(3.0);
        QTest::newRow("step right from free 30 about the centre")
            << upright << 0 << 30.0 << step(90, true) << 270 << 0.0
            << QRectF((15 * root3 + 5) / 2, (25 + 5 * root3) / 2, 10, 30);
        // 44.9 + 0.2 = 45.1 passes 45, so the turn snaps to 270 and the remainder is 45.1 - 90 =
        // -44.9.
        QTest::newRow("free 0.2 past 45") << upright << 0 << 44.9 << freeTurn(0.2) << 270 << -44.9
                                          << QRectF(0, 20, 10, 30);
        // An absolute angle splits into a quarter-turn and a remainder: 135 gives rotation 180 and
        // -45, 225 gives rotation 90 and -45, and -135 gives rotation 180 and +45.
        QTest::newRow("absolute 135") << upright << 0 << 0.0 << freeTurn(135, true) << 180 << -45.0
                                      << QRectF(-20, 10, 30, 10);
        QTest::newRow("absolute 225") << upright << 0 << 0.0 << freeTurn(225, true) << 90 << -45.0 << quarter;
        QTest::newRow("absolute -135") << upright << 0 << 0.0 << freeTurn(-135, true) << 180 << 45.0
                                       << QRectF(-20, 10, 30, 10);
        // A free angle within 1e-8 of zero counts as upright, so the step acts exactly as from
        // angle 0.
        QTest::newRow("just below 0 counts as 0") << upright << 0 << -1e-8 << step(90) << 270 << 0.0
                                                  << QRectF(0, 20, 10, 30);
        QTest::newRow("just above 0 counts as 0") << upright << 0 << 1e-8 << step(-90) << 90 << 0.0 << quarter;
        QTest::newRow("about the centre") << upright << 0 << 0.0 << step(90, true) << 270 << 0.0
                                          << QRectF(20, 10, 10, 30);
    }

    // Besides the turn and box, storedWidth and storedHeight must hold the unturned size: at 0 or
    // 180 they follow the box, at 90 or 270 they are swapped.
    void singleObject()
    {
        QFETCH(QRectF, box);
        QFETCH(int, rotation);
        QFETCH(double, angleDeg);
        QFETCH(EtkRotationRequest, request);
        QFETCH(int, turn);
        QFETCH(double, freeAngle);
        QFETCH(QRectF, turned);
        EtkObject text = makeObject(ObjectKind::Text, box, 1);
        text.rotation = rotation;
        text.angleDeg = angleDeg;
        EtkDocument document = newEtkDocument();
        document.objects = {text};
        QVERIFY(rotateEtkObjects(document, {0}, request));
        const EtkObject& object = document.objects[0];
        QCOMPARE(object.rotation, turn);
        ETK_COMPARE_NEAR(object.angleDeg, freeAngle);
        ETK_COMPARE_RECT(boxOf(object), turned);
        const bool upright = turn % 180 == 0;
        QCOMPARE(object.storedWidth, upright ? turned.width() : turned.height());
        QCOMPARE(object.storedHeight, upright ? turned.height() : turned.width());
    }

    // Only indices 0 and 2 are turned; the shape at index 1 lies in the middle of the list and
    // must stay put.
    void severalObjects_data()
    {
        QTest::addColumn<bool>("aroundCenter");
        QTest::addColumn<QRectF>("first");
        QTest::addColumn<QRectF>("second");
        // Common box (0, 0, 30, 15); the anchors (0, 0) and (20, 10) turn by 90.
        QTest::newRow("about the top-left corner") << false << QRectF(-5, 0, 5, 10) << QRectF(-15, 20, 5, 10);
        QTest::newRow("about the centre") << true << QRectF(17.5, -7.5, 5, 10) << QRectF(7.5, 12.5, 5, 10);
    }

    void severalObjects()
    {
        QFETCH(bool, aroundCenter);
        QFETCH(QRectF, first);
        QFETCH(QRectF, second);
        EtkDocument document = newEtkDocument();
        document.objects = {makeObject(ObjectKind::Text, {0, 0, 10, 5}, 1),
                            makeObject(ObjectKind::Shape, {50, 50, 1, 1}),
                            makeObject(ObjectKind::Barcode, {20, 10, 10, 5}, 1)};
        QVERIFY(rotateEtkObjects(document, {0, 2}, step(90, aroundCenter)));
        QCOMPARE(document.objects[0].rotation, 270);
        QCOMPARE(document.objects[2].rotation, 270);
        ETK_COMPARE_RECT(boxOf(document.objects[0]), first);
        ETK_COMPARE_RECT(boxOf(document.objects[2]), second);
        ETK_COMPARE_RECT(boxOf(document.objects[1]), QRectF(50, 50, 1, 1));
        QCOMPARE(document.objects[1].rotation, 0);
    }

    // A frame turns in quarter steps like text, but a free turn on it returns true and leaves
    // angleDeg at 0. An object bound to the frame takes the free angle, while its box, savedBounds
    // and storedWidth stay as they were.
    void framesAndBoundObjects()
    {
        EtkObject frame = makeFrame(1, {10, 20, 30, 10});
        EtkObject member = makeObject(ObjectKind::Graphic, {11.5, 21.5, 27, 7});
        member.frameIndex = 1;
        member.savedBounds = QRectF(0, 0, 27, 7);
        EtkDocument document = newEtkDocument();
        document.objects = {frame, member};

        QVERIFY(rotateEtkObjects(document, {0}, step(90)));
        QCOMPARE(document.objects[0].rotation, 270);
        QCOMPARE(document.objects[0].angleDeg, 0.0);
        ETK_COMPARE_RECT(boxOf(document.objects[0]), QRectF(0, 20, 10, 30));

        QVERIFY(rotateEtkObjects(document, {0}, freeTurn(30)));
        QCOMPARE(document.objects[0].angleDeg, 0.0); // frames carry no free angle
        QCOMPARE(document.objects[0].rotation, 270);

        // A bound object turns; its place is the next layout's business.
        QVERIFY(rotateEtkObjects(document, {1}, freeTurn(30)));
        const EtkObject& turned = document.objects[1];
        QCOMPARE(turned.rotation, 0);
        QCOMPARE(turned.angleDeg, 30.0);
        ETK_COMPARE_RECT(boxOf(turned), QRectF(11.5, 21.5, 27, 7));
        ETK_COMPARE_RECT(*turned.savedBounds, QRectF(0, 0, 27, 7));
        QCOMPARE(turned.storedWidth, -1.0);
    }

    // Each row must return false: an empty list, a non-finite angle, any bad index even after a
    // good one, an object whose box is not finite, or a free turn that changes nothing (0, 360,
    // -720, or absolute 30 when the text is already at 30).
    void refusalsLeaveDocumentUnchanged_data()
    {
        QTest::addColumn<QList<int>>("indices");
        QTest::addColumn<EtkRotationRequest>("request");
        QTest::newRow("empty list") << QList<int>{} << step(90);
        QTest::newRow("NaN angle") << QList<int>{0} << freeTurn(notANumber);
        QTest::newRow("infinite angle") << QList<int>{0} << step(inf);
        QTest::newRow("index -1") << QList<int>{-1} << step(90);
        QTest::newRow("index past the end") << QList<int>{3} << step(90);
        QTest::newRow("bad index after a good one") << QList<int>{0, 3} << step(-90);
        QTest::newRow("object with a NaN box") << QList<int>{0, 1} << step(90);
        QTest::newRow("object with an infinite box") << QList<int>{2} << step(90);
        QTest::newRow("free 0") << QList<int>{0} << freeTurn(0);
        QTest::newRow("free 360") << QList<int>{0} << freeTurn(360);
        QTest::newRow("free -720 on two") << QList<int>{0, 0} << freeTurn(-720);
        QTest::newRow("absolute to the present angle") << QList<int>{0} << freeTurn(30, true);
    }

    // Object 1 has a NaN x and object 2 an infinite width, so the rows naming them reach the box
    // check; comparable makes the before and after snapshots comparable despite the NaN.
    void refusalsLeaveDocumentUnchanged()
    {
        QFETCH(QList<int>, indices);
        QFETCH(EtkRotationRequest, request);
        EtkObject text = makeObject(ObjectKind::Text, {10, 20, 30, 10}, 1);
        text.angleDeg = 30;
        EtkDocument document = newEtkDocument();
        document.objects = {text, makeObject(ObjectKind::Shape, {notANumber, 0, 1, 1}),
                            makeObject(ObjectKind::Shape, {0, 0, inf, 1})};
        const EtkDocument before = comparable(document);
        QVERIFY(!rotateEtkObjects(document, indices, request));
        QVERIFY(comparable(document) == before);
    }
};

MARVOLECT_TEST_MAIN(EtkRotationTest)
#include "tst_etkrotation.moc"
