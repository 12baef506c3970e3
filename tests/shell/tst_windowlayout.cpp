// The geometry of the main window and its workspace as tables: the restored
// window size, cascading, arranging, minimised slots, the windowed frame,
// zoom steps and ruler divisions.

#include "shell/WindowLayout.h"
#include "testmain.h"

#include <cmath>
#include <limits>

using namespace marvolect;

Q_DECLARE_METATYPE(QList<QRectF>)

class WindowLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void restoredGeometry_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QRect>("expected");
        QTest::addColumn<bool>("restored");
        const auto stored = [](QVariant x, QVariant y, QVariant w, QVariant h) {
            return QVariantMap{{QStringLiteral("x"), x}, {QStringLiteral("y"), y}, {QStringLiteral("width"), w},
                               {QStringLiteral("height"), h}};
        };
        const QRect standard(0, 0, 1320, 820);
        QTest::newRow("fitting, unchanged") << stored(100, 50, 1200, 800) << QRect(100, 50, 1200, 800) << true;
        // Clamped to the desktop and then wholly on it, not 100 px from its far edge.
        QTest::newRow("too large, far away") << stored(5000, 5000, 3000, 2000) << QRect(0, 0, 1920, 1040) << true;
        QTest::newRow("full size near the edge") << stored(1820, 940, 1920, 1040) << QRect(0, 0, 1920, 1040) << true;
        QTest::newRow("hanging over the right") << stored(1500, 10, 1000, 600) << QRect(920, 10, 1000, 600) << true;
        QTest::newRow("negative position") << stored(-300, -20, 900, 600) << QRect(0, 0, 900, 600) << true;
        QTest::newRow("below the minimum") << stored(10, 10, 200, 100) << QRect(10, 10, 840, 500) << true;
        QTest::newRow("width 0") << stored(10, 10, 0, 700) << standard << false;
        QTest::newRow("negative height") << stored(10, 10, 900, -5) << standard << false;
        QTest::newRow("strings") << stored(QStringLiteral("a"), 1, QStringLiteral("breit"), 700) << standard << false;
        QTest::newRow("NaN size") << stored(0, 0, std::numeric_limits<double>::quiet_NaN(), 700) << standard << false;
        QTest::newRow("NaN position") << stored(std::numeric_limits<double>::quiet_NaN(), 30, 900, 700)
                                      << QRect(0, 30, 900, 700) << true;
        QTest::newRow("huge") << stored(1e300, -1e300, 1e300, 1e300) << QRect(0, 0, 1920, 1040) << true;
        QTest::newRow("nothing stored") << QVariantMap() << standard << false;
    }
    void restoredGeometry()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QRect, expected);
        QFETCH(bool, restored);
        const RestoredGeometry geometry = restoredWindowGeometry(stored, QSize(1920, 1040));
        QCOMPARE(geometry.rect, expected);
        QCOMPARE(geometry.restored, restored);
    }

    void cascadedRect_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QSizeF>("workspace");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("first") << 0 << QSizeF(1000, 600) << QRectF(8, 8, 790, 468);
        QTest::newRow("third") << 2 << QSizeF(1000, 600) << QRectF(58, 58, 790, 468);
        QTest::newRow("stops at the edge") << 7 << QSizeF(1000, 600) << QRectF(183, 132, 790, 468);
        QTest::newRow("wraps at 8") << 8 << QSizeF(1000, 600) << QRectF(8, 8, 790, 468);
        QTest::newRow("49th wraps too") << 49 << QSizeF(1000, 600) << QRectF(33, 33, 790, 468);
        QTest::newRow("tiny workspace") << 3 << QSizeF(150, 100) << QRectF(0, 0, 180, 116);
    }
    void cascadedRect()
    {
        QFETCH(int, index);
        QFETCH(QSizeF, workspace);
        QFETCH(QRectF, expected);
        QCOMPARE(marvolect::cascadedRect(index, workspace), expected);
    }

    void arrangedRects_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<QSizeF>("workspace");
        QTest::addColumn<QList<QRectF>>("expected");
        QTest::newRow("horizontal, 500 px: 2 x 2")
            << QStringLiteral("horizontal") << 3 << QSizeF(500, 400)
            << QList<QRectF>{{2, 2, 246, 196}, {252, 2, 246, 196}, {2, 202, 246, 196}};
        QTest::newRow("vertical, 250 px: 2 rows")
            << QStringLiteral("vertical") << 3 << QSizeF(600, 250)
            << QList<QRectF>{{2, 2, 296, 121}, {2, 127, 296, 121}, {302, 2, 296, 121}};
        QTest::newRow("horizontal, wide: one row")
            << QStringLiteral("horizontal") << 2 << QSizeF(1000, 300)
            << QList<QRectF>{{2, 2, 496, 296}, {502, 2, 496, 296}};
        QTest::newRow("cascade") << QStringLiteral("cascade") << 2 << QSizeF(1000, 600)
                                 << QList<QRectF>{{8, 8, 790, 468}, {33, 33, 790, 468}};
        QTest::newRow("no windows") << QStringLiteral("horizontal") << 0 << QSizeF(500, 400) << QList<QRectF>();
        QTest::newRow("unknown mode") << QStringLiteral("diagonal") << 2 << QSizeF(500, 400) << QList<QRectF>();
    }
    void arrangedRects()
    {
        QFETCH(QString, mode);
        QFETCH(int, count);
        QFETCH(QSizeF, workspace);
        QFETCH(QList<QRectF>, expected);
        QCOMPARE(marvolect::arrangedRects(mode, count, workspace), expected);
    }

    void iconicSlots()
    {
        // 400 px: two per row; the third sits one row higher at x 0.
        QCOMPARE(iconicRect(0, QSizeF(400, 300)), QRectF(0, 271, 180, 29));
        QCOMPARE(iconicRect(1, QSizeF(400, 300)), QRectF(182, 271, 180, 29));
        QCOMPARE(iconicRect(2, QSizeF(400, 300)), QRectF(0, 242, 180, 29));
        QCOMPARE(iconicRect(0, QSizeF(100, 20)), QRectF(0, 0, 180, 29));
    }

    void windowedFrame_data()
    {
        QTest::addColumn<QRectF>("windowed");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("inside") << QRectF(10, 20, 300, 200) << QRectF(10, 20, 300, 200);
        QTest::newRow("beyond the right edge") << QRectF(900, 20, 300, 200) << QRectF(500, 20, 300, 200);
        QTest::newRow("above and left") << QRectF(-50, -10, 300, 200) << QRectF(0, 0, 300, 200);
        QTest::newRow("below the minimum") << QRectF(10, 10, 20, 20) << QRectF(10, 10, 180, 116);
        QTest::newRow("larger than the workspace") << QRectF(10, 10, 2000, 900) << QRectF(0, 0, 800, 600);
    }
    void windowedFrame()
    {
        QFETCH(QRectF, windowed);
        QFETCH(QRectF, expected);
        QCOMPARE(marvolect::windowedFrame(windowed, QSizeF(800, 600)), expected);
    }

    void zoomSteps_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        QTest::newRow("fit showing 62 %") << 62.0 << 3 << 2;
        QTest::newRow("100 %") << 100.0 << 5 << 3;
        QTest::newRow("just above 75 %") << 75.0005 << 4 << 2;
        QTest::newRow("400 %") << 400.0 << -1 << 9;
        QTest::newRow("30 %") << 30.0 << 2 << -1;
        QTest::newRow("fit at 5 %") << 5.0 << 1 << -1;
        QTest::newRow("fit at 900 %") << 900.0 << -1 << 10;
    }
    void zoomSteps()
    {
        QFETCH(double, current);
        QFETCH(int, in);
        QFETCH(int, out);
        const QList<double> levels{0, 30, 50, 75, 100, 150, 200, 250, 300, 350, 400};
        QCOMPARE(nextZoomIndex(levels, current, 1), in);
        QCOMPARE(nextZoomIndex(levels, current, -1), out);
    }

    void fitScale()
    {
        QCOMPARE(marvolect::fitScale(QSizeF(532, 332), QSizeF(100, 60)), 5.0);
        QCOMPARE(marvolect::fitScale(QSizeF(532, 332), QSizeF(0, 60)), 1.0);
        QCOMPARE(marvolect::fitScale(QSizeF(20, 20), QSizeF(100, 60)), 0.01);
    }

    void rulerSteps_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("major");
        QTest::addColumn<int>("divisions");
        QTest::newRow("100 %") << 100.0 << 10.0 << 5;
        QTest::newRow("400 %") << 400.0 << 10.0 << 10;
        QTest::newRow("50 %") << 50.0 << 20.0 << 5;
        QTest::newRow("30 %") << 30.0 << 30.0 << 5;
        QTest::newRow("200 %") << 200.0 << 10.0 << 10;
    }
    void rulerSteps()
    {
        QFETCH(double, percent);
        QFETCH(double, major);
        QFETCH(int, divisions);
        const double scale = percent * 0.96 / 25.4;
        QCOMPARE(rulerMajorStep(scale), major);
        QCOMPARE(rulerDivisions(scale), divisions);
    }
};

MARVOLECT_TEST_MAIN(WindowLayoutTest)
#include "tst_windowlayout.moc"
