// Object geometry: angles, anchors, outlines of turned objects, hit tests
// and the step between labels.

#include "document/EtkDocument.h"
#include "document/EtkGeometry.h"
#include "etk_fixtures.h"
#include "testmain.h"

#include <limits>

using namespace marvolect;
using namespace marvolect::testing;

class EtkGeometryTest : public QObject
{
    Q_OBJECT

private slots:
    void normalizedAngle_data()
    {
        // The rows show the result lies in [-180, 180] with IEEE remainder rounding: 540/360 = 1.5
        // rounds to even 2, giving 540 - 720 = -180, while 180/360 = 0.5 rounds to 0 and keeps
        // 180.
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("expected");
        QTest::newRow("540") << 540.0 << -180.0;
        QTest::newRow("180") << 180.0 << 180.0;
        QTest::newRow("-180") << -180.0 << -180.0;
        // 900/360 = 2.5 rounds to even 2, so 900 - 720 = 180.
        QTest::newRow("900 (ties to even)") << 900.0 << 180.0;
        QTest::newRow("370") << 370.0 << 10.0;
        QTest::newRow("-190") << -190.0 << 170.0;
        QTest::newRow("just above 360") << 360.0000000001 << 0.0;
        // Non-finite angles normalize to 0.
        QTest::newRow("infinity") << inf << 0.0;
        QTest::newRow("-infinity") << -inf << 0.0;
        QTest::newRow("NaN") << notANumber << 0.0;
        // For very large inputs the expected value is taken from std::remainder itself.
        QTest::newRow("huge") << 1e300 << std::remainder(1e300, 360.0);
    }

    void normalizedAngle()
    {
        QFETCH(double, angle);
        QFETCH(double, expected);
        QCOMPARE(etkNormalizedAngle(angle), expected);
    }

    void counterclockwiseAngle_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<double>("angleDeg");
        QTest::addColumn<double>("expected");
        // The rows fit (rotation - free angle) brought into [0, 360): 90 - 30 = 60, 0 - 30 wraps
        // to 330, 180 + 45 = 225.
        QTest::newRow("90 turn, 30 free") << 90 << 30.0 << 60.0;
        QTest::newRow("30 free only") << 0 << 30.0 << 330.0;
        // A zero result stays 0 rather than becoming 360.
        QTest::newRow("nothing is 0, not 360") << 0 << 0.0 << 0.0;
        QTest::newRow("full turn back") << 0 << -360.0 << 0.0;
        QTest::newRow("270 turn") << 270 << 0.0 << 270.0;
        QTest::newRow("180 turn, -45 free") << 180 << -45.0 << 225.0;
        // A NaN free angle yields 0.
        QTest::newRow("NaN free angle") << 90 << notANumber << 0.0;
    }

    void counterclockwiseAngle()
    {
        QFETCH(int, rotation);
        QFETCH(double, angleDeg);
        QFETCH(double, expected);
        EtkObject object;
        object.rotation = rotation;
        object.angleDeg = angleDeg;
        ETK_COMPARE_NEAR(etkCounterclockwiseAngle(object), expected);
    }

    void anchors_data()
    {
        // For box (10, 20, 5, 30) the anchor is the corner that the quarter turn brings to the top
        // left; any turn other than 90, 180 or 270 falls back to the unturned top left.
        QTest::addColumn<int>("turn");
        QTest::addColumn<QPointF>("anchor");
        QTest::newRow("0: top left") << 0 << QPointF(10, 20);
        QTest::newRow("90: bottom left") << 90 << QPointF(10, 50);
        QTest::newRow("180: bottom right") << 180 << QPointF(15, 50);
        QTest::newRow("270: top right") << 270 << QPointF(15, 20);
        QTest::newRow("45: top left") << 45 << QPointF(10, 20);
        QTest::newRow("-90: top left") << -90 << QPointF(10, 20);
    }

    void anchors()
    {
        QFETCH(int, turn);
        QFETCH(QPointF, anchor);
        const QRectF box(10, 20, 5, 30);
        // The free function and the object form must agree.
        QCOMPARE(etkAnchorOf(box, turn), anchor);
        EtkObject object = makeObject(ObjectKind::Barcode, box);
        object.rotation = turn;
        QCOMPARE(etkObjectAnchor(object), anchor);
    }

    void extentsOfTurnedObjects_data()
    {
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<double>("angleDeg");
        QTest::addColumn<QRectF>("extent");
        // With no free angle the extent is the stored box whatever the quarter turn.
        QTest::newRow("no free angle: the box") << QRectF(3, 4, 10, 4) << 90 << 0.0 << QRectF(3, 4, 10, 4);
        // A free turn of 90 maps a point (x, y) relative to the anchor to (-y, x): corner (10, 0)
        // goes to (0, 10) and (0, 4) to (-4, 0), giving (-4, 0, 4, 10).
        QTest::newRow("90 about top left") << QRectF(0, 0, 10, 4) << 0 << 90.0 << QRectF(-4, 0, 4, 10);
        QTest::newRow("-90 about top left") << QRectF(0, 0, 10, 4) << 0 << -90.0 << QRectF(0, -10, 4, 10);
        QTest::newRow("180 about top left") << QRectF(0, 0, 10, 4) << 0 << 180.0 << QRectF(-10, -4, 10, 4);
        // Quarter turn 90: anchor is the bottom-left corner (10, 50).
        QTest::newRow("turn 90, free 90") << QRectF(10, 20, 5, 30) << 90 << 90.0 << QRectF(10, 50, 30, 5);
        // Quarter turn 180: anchor (15, 50); a half turn about it.
        QTest::newRow("turn 180, free 180") << QRectF(10, 20, 5, 30) << 180 << 180.0
                                            << QRectF(15, 50, 5, 30);
    }

    void extentsOfTurnedObjects()
    {
        QFETCH(QRectF, box);
        QFETCH(int, rotation);
        QFETCH(double, angleDeg);
        QFETCH(QRectF, extent);
        EtkObject object = makeObject(ObjectKind::Text, box);
        object.rotation = rotation;
        object.angleDeg = angleDeg;
        // The extent must equal the bounding rectangle of the four-point outline.
        ETK_COMPARE_RECT(etkObjectExtent(object), extent);
        const QPolygonF outline = etkObjectOutline(object);
        QCOMPARE(outline.size(), 4);
        ETK_COMPARE_RECT(outline.boundingRect(), extent);
    }

    void outlineKeepsCornerOrder()
    {
        EtkObject object = makeObject(ObjectKind::Text, {0, 0, 10, 4});
        object.angleDeg = 90;
        const QPolygonF outline = etkObjectOutline(object);
        // The outline follows the unturned top left, top right, bottom right and bottom left
        // corners: (10, 0) turns to (0, 10) and (10, 4) to (-4, 10).
        const QList<QPointF> expected{{0, 0}, {0, 10}, {-4, 10}, {-4, 0}};
        for (int i = 0; i < 4; ++i) {
            ETK_COMPARE_NEAR(outline[i].x(), expected[i].x());
            ETK_COMPARE_NEAR(outline[i].y(), expected[i].y());
        }
    }

    void contains_data()
    {
        QTest::addColumn<double>("angleDeg");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<bool>("hit");
        // Box (10, 20, 30, 10), anchor (10, 20).
        QTest::newRow("inside") << 0.0 << QPointF(20, 25) << 0.0 << true;
        // The tolerance widens each edge, so 0.5 reaches x = 9.5 but not 9.49.
        QTest::newRow("on the widened left edge") << 0.0 << QPointF(9.5, 25) << 0.5 << true;
        QTest::newRow("just beyond it") << 0.0 << QPointF(9.49, 25) << 0.5 << false;
        // Edges are inclusive: the far corner (40, 30) is a hit with no tolerance.
        QTest::newRow("bottom right corner") << 0.0 << QPointF(40, 30) << 0.0 << true;
        // Turned 90 about (10, 20), the 30 by 10 box spans x 0..10 and y 20..50, so (5, 35) is
        // inside and (30, 25) no longer is.
        QTest::newRow("turned 90: below the anchor") << 90.0 << QPointF(5, 35) << 0.0 << true;
        QTest::newRow("turned 90: the old box") << 90.0 << QPointF(30, 25) << 0.0 << false;
        QTest::newRow("NaN angle hits nothing") << notANumber << QPointF(20, 25) << 0.0 << false;
    }

    void contains()
    {
        QFETCH(double, angleDeg);
        QFETCH(QPointF, point);
        QFETCH(double, tolerance);
        QFETCH(bool, hit);
        EtkObject object = makeObject(ObjectKind::Shape, {10, 20, 30, 10});
        object.angleDeg = angleDeg;
        QCOMPARE(etkObjectContains(object, point, tolerance), hit);
    }

    void gridPitch_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<QPointF>("pitch");
        // Label 50 by 31 with spacing 2 steps 52 across and 33 down; each quarter turn only flips
        // signs: 90 negates y, 180 both, 270 x.
        QTest::newRow("0") << 0 << 2.0 << QPointF(52, 33);
        QTest::newRow("90") << 90 << 2.0 << QPointF(52, -33);
        QTest::newRow("180") << 180 << 2.0 << QPointF(-52, -33);
        QTest::newRow("270") << 270 << 2.0 << QPointF(-52, 33);
        // A negative spacing is applied as given: 50 - 1 = 49 and 31 - 1 = 30.
        QTest::newRow("constructed spacing -1") << 0 << -1.0 << QPointF(49, 30);
    }

    void gridPitch()
    {
        QFETCH(int, rotation);
        QFETCH(double, spacing);
        QFETCH(QPointF, pitch);
        EtkDocument document;
        document.labelWidth = 50;
        document.labelHeight = 31;
        document.spacingX = spacing;
        document.spacingY = spacing;
        document.rotation = rotation;
        QCOMPARE(labelGridPitch(document), pitch);
    }
};

MARVOLECT_TEST_MAIN(EtkGeometryTest)
#include "tst_etkgeometry.moc"
