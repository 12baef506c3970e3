// EMF replay through the public interface: hand-built metafiles of 96 × 96
// reference pixels (25.4 mm at 96 dpi), rasterised one pixel per unit.

#include "document/MetafilePicture.h"
#include "metafile_fixtures.h"
#include "testmain.h"

using namespace marvolect;
using namespace mvtest;

namespace {

using Points = QList<QPoint>;

} // namespace

class MetafileEmfTest : public QObject
{
    Q_OBJECT

private slots:
    // A red rectangle drawn in logical units lands where the mapping says.
    void mapModes_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QRect>("logical");
        QTest::addColumn<QRect>("expected");

        const auto rec = [](quint32 type, int a, int b) { return Le().u32(type).u32(16).i32(a).i32(b).bytes; };
        const QByteArray bottomOrigin = rec(EMR_SETVIEWPORTORGEX, 0, 96);
        QTest::newRow("MM_TEXT") << QByteArray() << QRect(10, 10, 20, 10) << QRect(10, 10, 20, 10);
        QTest::newRow("unknown mode maps 1:1") << rec(EMR_SETMAPMODE, 42, 0) << QRect(10, 10, 20, 10)
                                               << QRect(10, 10, 20, 10);
        // 1000 hundredths of a millimetre are 37.8 pixels; y points up.
        QTest::newRow("MM_HIMETRIC") << rec(EMR_SETMAPMODE, 3, 0) + bottomOrigin << QRect(0, 0, 1000, 1000)
                                     << QRect(0, 58, 38, 38);
        QTest::newRow("MM_LOMETRIC") << rec(EMR_SETMAPMODE, 2, 0) + bottomOrigin << QRect(0, 0, 100, 100)
                                     << QRect(0, 58, 38, 38);
        QTest::newRow("MM_TWIPS") << rec(EMR_SETMAPMODE, 6, 0) + bottomOrigin << QRect(720, 0, 720, 720)
                                  << QRect(48, 48, 48, 48);
        QTest::newRow("MM_LOENGLISH with window origin")
            << rec(EMR_SETMAPMODE, 4, 0) + rec(EMR_SETWINDOWORGEX, 0, 100) << QRect(0, 50, 50, 50)
            << QRect(0, 0, 48, 48);
        // Window (100, -100) onto viewport (50, 200): 0.5 and -0.5.
        QTest::newRow("MM_ISOTROPIC") << rec(EMR_SETMAPMODE, 7, 0) + rec(EMR_SETWINDOWEXTEX, 100, -100)
                                             + rec(EMR_SETVIEWPORTEXTEX, 50, 200) + bottomOrigin
                                      << QRect(0, 0, 100, 100) << QRect(0, 46, 50, 50);
        // A window width of 0 keeps the x factor at 1.
        QTest::newRow("MM_ANISOTROPIC, window width 0")
            << rec(EMR_SETMAPMODE, 8, 0) + rec(EMR_SETWINDOWEXTEX, 0, 10) + rec(EMR_SETVIEWPORTEXTEX, 50, 20)
            << QRect(10, 10, 20, 10) << QRect(10, 20, 20, 20);
        QTest::newRow("scaled viewport extent")
            << rec(EMR_SETMAPMODE, 8, 0) + rec(EMR_SETWINDOWEXTEX, 10, 10) + rec(EMR_SETVIEWPORTEXTEX, 10, 10)
                   + Le().u32(EMR_SCALEVIEWPORTEXTEX).u32(24).i32(3).i32(1).i32(2).i32(1).bytes
                   + Le().u32(EMR_SCALEWINDOWEXTEX).u32(24).i32(1).i32(0).i32(5).i32(1).bytes
            << QRect(10, 10, 10, 10) << QRect(30, 20, 30, 20);
        QTest::newRow("world transform then mapping")
            << Le().u32(EMR_SETWORLDTRANSFORM).u32(32).f32(2).f32(0).f32(0).f32(1).f32(4).f32(0).bytes
                   + rec(EMR_SETVIEWPORTORGEX, 0, 10)
            << QRect(10, 10, 10, 10) << QRect(24, 20, 20, 10);
        QTest::newRow("world transform reset by MWT_IDENTITY")
            << Le().u32(EMR_SETWORLDTRANSFORM).u32(32).f32(2).f32(0).f32(0).f32(2).f32(0).f32(0).bytes
                   + Le().u32(EMR_MODIFYWORLDTRANSFORM).u32(36).f32(5).f32(0).f32(0).f32(5).f32(0).f32(0).u32(1).bytes
            << QRect(10, 10, 10, 10) << QRect(10, 10, 10, 10);
        QTest::newRow("MWT_LEFTMULTIPLY applies the new transform first")
            << Le().u32(EMR_SETWORLDTRANSFORM).u32(32).f32(2).f32(0).f32(0).f32(2).f32(0).f32(0).bytes
                   + Le().u32(EMR_MODIFYWORLDTRANSFORM).u32(36).f32(1).f32(0).f32(0).f32(1).f32(5).f32(5).u32(2).bytes
            << QRect(0, 0, 10, 10) << QRect(10, 10, 20, 20);
        QTest::newRow("MWT_RIGHTMULTIPLY applies it last")
            << Le().u32(EMR_SETWORLDTRANSFORM).u32(32).f32(2).f32(0).f32(0).f32(2).f32(0).f32(0).bytes
                   + Le().u32(EMR_MODIFYWORLDTRANSFORM).u32(36).f32(1).f32(0).f32(0).f32(1).f32(5).f32(5).u32(3).bytes
            << QRect(0, 0, 10, 10) << QRect(5, 5, 20, 20);
        QTest::newRow("non-finite floats count as 0")
            << Le().u32(EMR_SETWORLDTRANSFORM).u32(32).f32(1).f32(std::numeric_limits<float>::quiet_NaN())
                   .f32(0).f32(1).f32(std::numeric_limits<float>::infinity()).f32(3).bytes
            << QRect(10, 10, 10, 10) << QRect(10, 13, 10, 10);
    }
    void mapModes()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QRect, logical);
        QFETCH(QRect, expected);
        Emf emf;
        emf.solidBrush(1, Red).nullPen().rawRecord(setup);
        emf.rectangle(logical.left(), logical.top(), logical.left() + logical.width(),
                      logical.top() + logical.height());
        const Played p = play(emf);
        QVERIFY(!p.image.isNull());
        const QRect ink = inkBox(p.image);
        QVERIFY2(closeTo(ink, expected), qPrintable(QStringLiteral("ink %1,%2 %3x%4")
                                                        .arg(ink.x())
                                                        .arg(ink.y())
                                                        .arg(ink.width())
                                                        .arg(ink.height())));
        QVERIFY(near(p.at(expected.center().x(), expected.center().y()), Red));
    }

    void saveAndRestore()
    {
        Emf emf;
        emf.nullPen().brush(1, 0, Red).brush(2, 0, Green).brush(3, 0, Blue).select(1);
        emf.add(EMR_SAVEDC).select(2).add(EMR_SAVEDC).select(3);
        // -1: the most recent state (green); one state stays saved.
        emf.add(EMR_RESTOREDC, Le().i32(-1)).rectangle(0, 0, 10, 10);
        // 5 with one state saved: ignored.
        emf.add(EMR_RESTOREDC, Le().i32(5)).rectangle(10, 0, 20, 10);
        // 1: the first state (red), emptying the stack; -1 then does nothing.
        emf.add(EMR_RESTOREDC, Le().i32(1)).rectangle(20, 0, 30, 10);
        emf.select(3).add(EMR_RESTOREDC, Le().i32(-1)).add(EMR_RESTOREDC, Le().i32(0)).rectangle(30, 0, 40, 10);
        // The clip is part of the saved state.
        emf.add(EMR_SAVEDC).add(EMR_INTERSECTCLIPRECT, Le().rectl(0, 20, 10, 30));
        emf.select(1).rectangle(0, 20, 40, 30);
        emf.add(EMR_RESTOREDC, Le().i32(-1)).rectangle(0, 40, 40, 50); // blue again, unclipped
        const Played p = play(emf);
        QVERIFY(near(p.at(5, 5), Green));
        QVERIFY(near(p.at(15, 5), Green));
        QVERIFY(near(p.at(25, 5), Red));
        QVERIFY(near(p.at(35, 5), Blue));
        QVERIFY(near(p.at(5, 25), Red));
        QVERIFY(p.empty(25, 25));
        QVERIFY(near(p.at(35, 45), Blue));
    }

    // A pie from (40, 0) to (0, -40) about the centre (48, 48) of the picture.
    void arcDirection_data()
    {
        QTest::addColumn<int>("mapMode");
        QTest::addColumn<bool>("clockwise");
        QTest::addColumn<QList<bool>>("quadrants"); // upper right, upper left, lower left, lower right

        QTest::newRow("MM_TEXT: +90") << 1 << false << QList<bool>{true, false, false, false};
        QTest::newRow("MM_TEXT clockwise: -270") << 1 << true << QList<bool>{false, true, true, true};
        // y flipped: still counterclockwise as seen, from right round to below.
        QTest::newRow("MM_HIMETRIC: -270") << 3 << false << QList<bool>{true, true, true, false};
        QTest::newRow("MM_HIMETRIC clockwise") << 3 << true << QList<bool>{false, false, false, true};
    }
    void arcDirection()
    {
        QFETCH(int, mapMode);
        QFETCH(bool, clockwise);
        QFETCH(QList<bool>, quadrants);
        const int r = mapMode == 3 ? 1000 : 40; // 1000 hundredths of a mm: 37.8 px
        Emf emf;
        emf.solidBrush(1, Red).nullPen().pair(EMR_SETMAPMODE, mapMode, 0).pair(EMR_SETVIEWPORTORGEX, 48, 48);
        emf.value(EMR_SETARCDIRECTION, clockwise ? 2 : 1);
        emf.arc(EMR_PIE, QRect(-r, -r, 2 * r, 2 * r), QPoint(r, 0), QPoint(0, -r));
        const Played p = play(emf);
        const QList<QPoint> probes{{68, 28}, {28, 28}, {28, 68}, {68, 68}};
        for (int i = 0; i < 4; ++i)
            QVERIFY2(p.empty(probes[i].x(), probes[i].y()) != quadrants[i], qPrintable(QString::number(i)));
    }

    void arcKinds()
    {
        Emf emf;
        emf.solidBrush(1, Red).pen(2, 0, 1, Blue).select(2);
        // Chord over the upper-right quarter: only the segment beyond the chord.
        emf.arc(EMR_CHORD, QRect(8, 8, 80, 80), QPoint(88, 48), QPoint(48, 8));
        // An arc is only outlined.
        emf.arc(EMR_ARC, QRect(8, 8, 80, 80), QPoint(8, 48), QPoint(48, 88));
        const Played p = play(emf);
        QVERIFY(near(p.at(48 + 25, 48 - 25), Red));
        QVERIFY(p.empty(48 + 8, 48 - 8));
        QVERIFY(p.empty(48 - 20, 48 + 20));
        QVERIFY(!inkBox(p.image.copy(17, 74, 5, 5)).isNull()); // on the arc at 225 degrees
        QVERIFY(inkBox(p.image.copy(74, 74, 5, 5)).isNull());
    }

    void pathsAndFilling()
    {
        Emf emf;
        emf.solidBrush(1, Red).nullPen();
        emf.add(EMR_BEGINPATH).pair(EMR_MOVETOEX, 10, 10).pair(EMR_LINETO, 40, 10).pair(EMR_LINETO, 40, 40);
        emf.add(EMR_CLOSEFIGURE).add(EMR_ENDPATH).add(EMR_FILLPATH);
        // The path is used up: a second fill with another brush draws nothing.
        emf.solidBrush(2, Blue).add(EMR_FILLPATH);
        // Inside a bracket, shapes go into the path instead of being painted.
        emf.add(EMR_BEGINPATH).rectangle(50, 10, 60, 20).add(EMR_ABORTPATH).add(EMR_FILLPATH);
        emf.add(EMR_BEGINPATH).rectangle(50, 50, 80, 80).rectangle(60, 60, 70, 70).add(EMR_ENDPATH);
        emf.value(EMR_SETPOLYFILLMODE, 1).add(EMR_FILLPATH);
        // A polygon or polyline of one point adds nothing.
        emf.add(EMR_BEGINPATH).points(EMR_POLYGON, {{0, 60}}).points(EMR_POLYLINE, {{0, 60}});
        emf.points(EMR_POLYGON, Points{{0, 50}, {30, 50}, {0, 90}}).add(EMR_ENDPATH).add(EMR_STROKEANDFILLPATH);
        const Played p = play(emf);
        QVERIFY(near(p.at(35, 15), Red));
        QVERIFY(p.empty(15, 35));
        QVERIFY(p.empty(55, 15));
        QVERIFY(near(p.at(55, 55), Blue));
        QVERIFY(p.empty(65, 65)); // odd-even hole
        QVERIFY(near(p.at(5, 60), Blue));
        QVERIFY(p.empty(25, 80));
    }

    // PolyBezierTo of 4 points: one curve to the third point; the position
    // moves to the fourth, where the next LineTo starts.
    void bezierTo()
    {
        Emf emf;
        emf.pen(1, 0, 1, Red).select(1).pair(EMR_MOVETOEX, 10, 10);
        emf.points(EMR_POLYBEZIERTO, {{10, 10}, {30, 30}, {30, 30}, {80, 10}});
        emf.pair(EMR_LINETO, 80, 80);
        const Played p = play(emf);
        QVERIFY(!p.empty(20, 20));
        QVERIFY(!p.empty(80, 50));
        QVERIFY(p.empty(55, 20)); // no segment from (30, 30) to (80, 10)
    }

    // Every case fills the whole picture red through the clip it sets up.
    void clipping_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<Points>("inside");
        QTest::addColumn<Points>("outside");

        const auto rect = [](quint32 type, int l, int t, int r, int b) {
            return Le().u32(type).u32(24).rectl(l, t, r, b).bytes;
        };
        const auto region = [](const QList<QRect>& rects, quint32 mode) {
            const QByteArray rgn = Emf::region(rects);
            return Le().u32(EMR_EXTSELECTCLIPRGN).u32(quint32(16 + rgn.size())).u32(quint32(rgn.size())).u32(mode).raw(rgn).bytes;
        };
        const QByteArray ellipsePath = Le().u32(EMR_BEGINPATH).u32(8).bytes
                                       + Le().u32(EMR_ELLIPSE).u32(24).rectl(8, 8, 88, 88).bytes
                                       + Le().u32(EMR_ENDPATH).u32(8).bytes;
        QTest::newRow("intersect") << rect(EMR_INTERSECTCLIPRECT, 10, 10, 50, 50) + rect(EMR_INTERSECTCLIPRECT, 30, 30, 90, 90)
                                   << Points{{40, 40}} << Points{{20, 20}, {60, 60}};
        QTest::newRow("exclude without clip") << rect(EMR_EXCLUDECLIPRECT, 10, 10, 50, 50)
                                              << Points{{5, 5}, {60, 60}} << Points{{30, 30}};
        QTest::newRow("region union of overlapping rectangles")
            << region({QRect(0, 0, 40, 40), QRect(20, 20, 40, 40)}, 5) << Points{{10, 10}, {30, 30}, {50, 50}}
            << Points{{50, 10}, {10, 50}};
        QTest::newRow("region xor") << region({QRect(0, 0, 40, 40)}, 5) + region({QRect(20, 20, 40, 40)}, 3)
                                    << Points{{10, 10}, {50, 50}} << Points{{30, 30}, {70, 70}};
        QTest::newRow("region diff without clip") << region({QRect(0, 0, 40, 40)}, 4) << Points{{50, 50}}
                                                  << Points{{10, 10}};
        QTest::newRow("unknown mode clips everything") << region({QRect(0, 0, 40, 40)}, 5)
                                                              + region({QRect(0, 0, 90, 90)}, 9)
                                                       << Points{} << Points{{10, 10}, {50, 50}};
        QTest::newRow("empty region with RGN_COPY removes the clip")
            << rect(EMR_INTERSECTCLIPRECT, 10, 10, 20, 20) + Le().u32(EMR_EXTSELECTCLIPRGN).u32(16).u32(0).u32(5).bytes
            << Points{{5, 5}, {50, 50}} << Points{};
        QTest::newRow("clip path") << ellipsePath + Le().u32(EMR_SELECTCLIPPATH).u32(12).u32(5).bytes
                                   << Points{{48, 48}, {48, 12}} << Points{{12, 12}, {85, 85}};
        QTest::newRow("clip rectangle in mapped units")
            << Le().u32(EMR_SETMAPMODE).u32(12).u32(3).bytes + rect(EMR_INTERSECTCLIPRECT, 0, 0, 1000, -1000)
            << Points{{30, 30}} << Points{{45, 45}};
    }
    void clipping()
    {
        QFETCH(QByteArray, setup);
        QFETCH(Points, inside);
        QFETCH(Points, outside);
        Emf emf;
        emf.solidBrush(1, Red).nullPen().rawRecord(setup);
        emf.pair(EMR_SETMAPMODE, 1, 0).rectangle(0, 0, 96, 96);
        const Played p = play(emf);
        for (const QPoint& q : inside)
            QVERIFY2(near(p.at(q.x(), q.y()), Red), qPrintable(QStringLiteral("%1,%2").arg(q.x()).arg(q.y())));
        for (const QPoint& q : outside)
            QVERIFY2(p.empty(q.x(), q.y()), qPrintable(QStringLiteral("%1,%2").arg(q.x()).arg(q.y())));
    }

    void fillRegion()
    {
        Emf emf;
        const QByteArray rgn = Emf::region({QRect(10, 10, 20, 20), QRect(50, 50, 10, 10)});
        emf.brush(7, 0, Blue);
        emf.add(EMR_FILLRGN, Le().rectl(0, 0, 0, 0).u32(quint32(rgn.size())).u32(7).raw(rgn));
        // A pen object is no brush: nothing is filled.
        emf.pen(8, 0, 1, Red).add(EMR_FILLRGN, Le().rectl(0, 0, 0, 0).u32(quint32(rgn.size())).u32(8).raw(
                                                   Emf::region({QRect(70, 10, 10, 10)})));
        // A stock brush by its index.
        emf.add(EMR_FILLRGN, Le().rectl(0, 0, 0, 0).u32(quint32(rgn.size())).u32(0x80000004).raw(
                                 Emf::region({QRect(10, 70, 10, 10)})));
        const Played p = play(emf);
        QVERIFY(near(p.at(20, 20), Blue));
        QVERIFY(near(p.at(55, 55), Blue));
        QVERIFY(p.empty(40, 40));
        QVERIFY(p.empty(75, 15));
        QVERIFY(near(p.at(15, 75), Black));
    }

    // Ink of a 20-pixel "AB" against its reference point (48, 48).
    void textAlignment_data()
    {
        QTest::addColumn<quint32>("align");
        QTest::addColumn<QList<int>>("dx");
        QTest::addColumn<QPoint>("xRange"); // ink left, ink right: allowed ranges below
        QTest::addColumn<QString>("check");

        QTest::newRow("left top") << 0u << QList<int>{} << QPoint() << QStringLiteral("lefttop");
        QTest::newRow("right") << 2u << QList<int>{} << QPoint() << QStringLiteral("right");
        QTest::newRow("centre with spacing") << 6u << QList<int>{10, 10} << QPoint() << QStringLiteral("centre");
        QTest::newRow("baseline") << 24u << QList<int>{} << QPoint() << QStringLiteral("baseline");
        QTest::newRow("bottom") << 8u << QList<int>{} << QPoint() << QStringLiteral("bottom");
    }
    void textAlignment()
    {
        QFETCH(quint32, align);
        QFETCH(QList<int>, dx);
        QFETCH(QString, check);
        Emf emf;
        emf.font(1, -20).select(1).value(EMR_SETTEXTALIGN, align).add(EMR_SETTEXTCOLOR, Le().color(Black));
        emf.text(QPoint(48, 48), QStringLiteral("AB"), dx);
        const Played p = play(emf);
        const QRect ink = inkBox(p.image);
        QVERIFY(!ink.isNull());
        const QString where = QStringLiteral("ink %1..%2 x %3..%4").arg(ink.left()).arg(ink.right()).arg(ink.top()).arg(ink.bottom());
        if (check == QLatin1String("lefttop")) {
            QVERIFY2(ink.left() >= 47 && ink.left() <= 50, qPrintable(where));
            QVERIFY2(ink.top() >= 48 && ink.top() <= 54, qPrintable(where));
            QVERIFY2(ink.width() >= 18 && ink.width() <= 30, qPrintable(where));
        } else if (check == QLatin1String("right")) {
            QVERIFY2(ink.right() <= 48 && ink.right() >= 44, qPrintable(where));
        } else if (check == QLatin1String("centre")) {
            // Each letter at its own advance: A from 38, B from 48.
            QVERIFY2(ink.left() >= 37 && ink.left() <= 40, qPrintable(where));
            QVERIFY2(ink.right() >= 54 && ink.right() <= 62, qPrintable(where));
        } else if (check == QLatin1String("baseline")) {
            QVERIFY2(ink.bottom() >= 46 && ink.bottom() <= 48, qPrintable(where));
        } else if (check == QLatin1String("bottom")) {
            QVERIFY2(ink.bottom() >= 40 && ink.bottom() <= 45, qPrintable(where));
        }
    }

    void textOptions()
    {
        // Opaque background over the rectangle; clipped to it.
        Emf emf;
        emf.font(1, -40).select(1).add(EMR_SETBKCOLOR, Le().color(Blue)).add(EMR_SETTEXTCOLOR, Le().color(Red));
        emf.value(EMR_SETTEXTALIGN, 24).text(QPoint(10, 60), QStringLiteral("HH"), {}, 2 | 4, QRect(10, 40, 20, 30));
        const Played p = play(emf);
        QVERIFY(near(p.at(28, 68), Blue));
        const QRect ink = inkBox(p.image);
        QVERIFY(closeTo(ink, QRect(10, 40, 20, 30)));

        // ETO_PDY with spacing for only 4 bytes a character: no spacing used.
        Emf pdy;
        pdy.font(1, -20).select(1).value(EMR_SETTEXTALIGN, 24);
        pdy.text(QPoint(10, 48), QStringLiteral("HH"), {30, 30}, 0, QRect());
        QByteArray bytes = pdy.bytes(false);
        // Mark the options as ETO_PDY: the array is then 8 bytes short.
        const int textRecord = int(bytes.size()) - (76 + 4 + 8);
        bytes.replace(textRecord + 52, 4, Le().u32(0x2000).bytes);
        const auto spaced = readMetafile(pdy.bytes(false));
        const auto plain = readMetafile(bytes);
        QVERIFY(spaced && plain);
        const QRect wide = inkBox(rasterOf(*spaced)), narrow = inkBox(rasterOf(*plain));
        QVERIFY(wide.width() > 40);
        QVERIFY(narrow.width() < 30);
    }

    // A font height of 0 gives 12 output units; ANSI text is Latin-1; the
    // escapement turns the text counterclockwise.
    void textFonts()
    {
        Emf zero;
        zero.font(1, 0).select(1).value(EMR_SETTEXTALIGN, 24).text(QPoint(10, 50), QStringLiteral("H"));
        const Played p = play(zero);
        const QRect ink = inkBox(p.image);
        QVERIFY2(ink.height() >= 7 && ink.height() <= 10, qPrintable(QString::number(ink.height())));

        Emf ansi;
        ansi.font(1, -30).select(1).value(EMR_SETTEXTALIGN, 24);
        ansi.text(QPoint(10, 50), QStringLiteral("\u00c4"), {}, 0, QRect(), true);
        QVERIFY(inkBox(play(ansi).image).top() < 50 - 22); // A with diaeresis

        Emf turned;
        turned.font(1, -20, QStringLiteral("Liberation Sans"), 400, 900).select(1).value(EMR_SETTEXTALIGN, 24);
        turned.text(QPoint(48, 90), QStringLiteral("HHHH"));
        const QRect up = inkBox(play(turned).image);
        QVERIFY(up.height() > 40);
        QVERIFY(up.width() < 25);

        // A mapping that blows the text up far beyond the picture (the
        // window almost nothing against the viewport) draws it as tall as
        // the picture, not as a glyph thousands of pictures high.
        Emf blown;
        blown.pair(EMR_SETMAPMODE, 8, 0).pair(EMR_SETWINDOWEXTEX, 1, 1).pair(EMR_SETVIEWPORTEXTEX, 1, 100000);
        blown.font(1, -12).select(1).text(QPoint(0, 0), QStringLiteral("H"));
        const QRect tall = inkBox(play(blown).image);
        QVERIFY2(tall.height() > 48 && tall.bottom() < 96, qPrintable(QString::number(tall.height())));
    }

    void bitmaps()
    {
        const Dib checker = makeDib(2, {{0, 1}, {1, 0}}, 8, {Red, Blue});
        {
            // Colour table, bottom-up rows: red at the top left.
            Emf emf;
            emf.add(EMR_STRETCHDIBITS, stretchDibits(QRect(0, 0, 96, 96), checker, QRect(0, 0, 2, 2)));
            const Played p = play(emf);
            QVERIFY(near(p.at(15, 15), Red));
            QVERIFY(near(p.at(85, 15), Blue));
            QVERIFY(near(p.at(15, 85), Blue));
            QVERIFY(near(p.at(85, 85), Red));
        }
        {
            // The stored source y counts from the bottom row.
            Emf emf;
            emf.add(EMR_STRETCHDIBITS, stretchDibits(QRect(0, 0, 96, 96), checker, QRect(0, 0, 1, 1)));
            const Played p = play(emf);
            QVERIFY(near(p.at(15, 15), Blue));
            QVERIFY(near(p.at(85, 85), Blue));
        }
        {
            // A negative destination width mirrors the bitmap.
            Emf emf;
            emf.add(EMR_STRETCHDIBITS, stretchDibits(QRect(96, 0, -96, 96), checker, QRect(0, 0, 2, 2)));
            const Played p = play(emf);
            QVERIFY(near(p.at(15, 15), Blue));
            QVERIFY(near(p.at(85, 15), Red));
        }
        {
            // One bit per pixel with a two-colour table, through EMR_BITBLT.
            const Dib mono = makeDib(8, {{1, 0, 0, 0, 0, 0, 0, 1}}, 1, {Green, Blue});
            Emf emf;
            emf.add(EMR_SETWORLDTRANSFORM, Le().f32(10).f32(0).f32(0).f32(10).f32(0).f32(0));
            emf.add(EMR_BITBLT, bitBlt(QRect(0, 0, 8, 1), 0x00CC0020, &mono));
            const Played p = play(emf);
            QVERIFY(near(p.at(2, 5), Blue));
            QVERIFY(near(p.at(35, 5), Green));
            QVERIFY(near(p.at(78, 5), Blue));
        }
        {
            // 4 bits per pixel; the whole bitmap into the SetDIBitsToDevice box.
            const Dib nibble = makeDib(2, {{2, 1}}, 4, {Black, Red, Green});
            Emf emf;
            Le rec;
            rec.rectl(0, 0, 0, 0).i32(0).i32(0).i32(0).i32(0).i32(2).i32(1);
            rec.u32(76).u32(quint32(nibble.header.size())).u32(76 + quint32(nibble.header.size()));
            rec.u32(quint32(nibble.bits.size())).u32(0).u32(0).u32(1).raw(nibble.header).raw(nibble.bits);
            emf.add(EMR_SETWORLDTRANSFORM, Le().f32(40).f32(0).f32(0).f32(40).f32(0).f32(0));
            emf.add(EMR_SETDIBITSTODEVICE, rec);
            const Played p = play(emf);
            QVERIFY(near(p.at(15, 20), Green));
            QVERIFY(near(p.at(65, 20), Red));
        }
    }

    void rasterOperations()
    {
        const Dib halves = makeDib(2, {{0xFFFFFF, 0x000000}}, 24);
        Emf emf;
        emf.solidBrush(1, Red).nullPen().rectangle(0, 0, 96, 48);
        emf.add(EMR_SETWORLDTRANSFORM, Le().f32(48).f32(0).f32(0).f32(48).f32(0).f32(0));
        // SRCAND multiplies: white keeps the red, black makes it black.
        emf.add(EMR_BITBLT, bitBlt(QRect(0, 0, 2, 1), 0x008800C6, &halves));
        emf.add(EMR_MODIFYWORLDTRANSFORM, Le().zeros(24).u32(1));
        // Without a bitmap: PATCOPY fills with the brush, BLACKNESS and
        // WHITENESS with their colours, the no-op rop draws nothing.
        emf.solidBrush(2, Green).add(EMR_BITBLT, bitBlt(QRect(0, 50, 20, 20), 0x00F00021));
        emf.add(EMR_BITBLT, bitBlt(QRect(25, 50, 20, 20), 0x00000042));
        emf.add(EMR_BITBLT, bitBlt(QRect(50, 50, 20, 20), 0x00FF0062));
        emf.add(EMR_BITBLT, bitBlt(QRect(75, 50, 20, 20), 0x00AA0029));
        const Played p = play(emf);
        QVERIFY(near(p.at(15, 20), Red));
        QVERIFY(near(p.at(85, 20), Black));
        QVERIFY(near(p.at(10, 60), Green));
        QVERIFY(near(p.at(35, 60), Black));
        QVERIFY(near(p.at(60, 60), White));
        QVERIFY(p.empty(85, 60));
    }

    void patternBrushes()
    {
        const Dib stripes = makeDib(2, {{0, 1}, {0, 1}}, 8, {Red, Blue});
        Emf emf;
        Le rec;
        rec.u32(4).u32(0).u32(32).u32(quint32(stripes.header.size())).u32(32 + quint32(stripes.header.size()));
        rec.u32(quint32(stripes.bits.size())).raw(stripes.header).raw(stripes.bits);
        emf.add(EMR_CREATEDIBPATTERNBRUSHPT, rec).select(4).nullPen().rectangle(0, 0, 48, 48);
        // A bitmap brush whose bitmap does not decode paints grey.
        emf.add(EMR_CREATEMONOBRUSH, Le().u32(5).u32(0).u32(32).u32(4).u32(36).u32(0).u32(7)).select(5);
        emf.rectangle(48, 48, 96, 96);
        // A hatch value above 5 paints solid; a hatched brush leaves gaps.
        emf.brush(6, 2, Blue, 7).select(6).rectangle(48, 0, 96, 48);
        emf.brush(7, 2, Blue, 0).select(7).rectangle(0, 48, 48, 96);
        const Played p = play(emf);
        QVERIFY(near(p.at(10, 10), Red));
        QVERIFY(near(p.at(11, 10), Blue));
        QVERIFY(near(p.at(70, 70), QColor(Qt::gray)));
        QVERIFY(near(p.at(70, 20), Blue));
        int hatched = 0;
        for (int y = 50; y < 94; ++y)
            hatched += p.empty(20, y) ? 0 : 1;
        QVERIFY(hatched > 0 && hatched < 40);
    }

    void objects()
    {
        Emf emf;
        // A stock pen works without any create record; index 5 before it was
        // created changes nothing.
        emf.select(0x80000007).select(5).points(EMR_POLYLINE, {{0, 10}, {96, 10}});
        // Deleting the selected pen leaves it in use.
        emf.pen(5, 0, 6, Red).select(5).add(EMR_DELETEOBJECT, Le().u32(5)).points(EMR_POLYLINE, {{0, 40}, {96, 40}});
        // Re-created under the same index: the new object.
        emf.pen(5, 0, 6, Blue).select(5).points(EMR_POLYLINE, {{0, 70}, {96, 70}});
        // A null extended pen.
        emf.add(EMR_EXTCREATEPEN, Le().u32(6).zeros(16).u32(0x10000).u32(9).u32(1).color(Red).zeros(8));
        emf.select(6).points(EMR_POLYLINE, {{0, 90}, {96, 90}});
        const Played p = play(emf);
        QVERIFY(!p.empty(50, 10) || !p.empty(50, 9));
        QVERIFY(near(p.at(50, 40), Red));
        QVERIFY(near(p.at(50, 70), Blue));
        QVERIFY(p.empty(50, 90));
    }

    // LOGPEN widths 0 and 1 are one output pixel at any scale, wider ones
    // logical units; extended pens take their caps from the style.
    void penWidths()
    {
        Emf emf;
        emf.add(EMR_SETWORLDTRANSFORM, Le().f32(10).f32(0).f32(0).f32(10).f32(0).f32(0));
        emf.pen(1, 0, 1, Red).select(1).points(EMR_POLYLINE, {{1, 1}, {8, 1}});
        emf.pen(2, 0, 2, Red).select(2).points(EMR_POLYLINE, {{1, 4}, {8, 4}});
        emf.add(EMR_MODIFYWORLDTRANSFORM, Le().zeros(24).u32(1));
        const auto extPen = [&](quint32 index, quint32 style) {
            emf.add(EMR_EXTCREATEPEN, Le().u32(index).zeros(16).u32(0x10000 | style).u32(10).u32(0).color(Blue).zeros(8));
            emf.select(index);
        };
        extPen(3, 0x0200); // flat cap
        emf.points(EMR_POLYLINE, {{20, 70}, {60, 70}});
        extPen(4, 0x0000); // round cap
        emf.points(EMR_POLYLINE, {{20, 85}, {60, 85}});
        const Played p = play(emf);
        int thin = 0, wide = 0;
        for (int y = 0; y < 30; ++y)
            thin += p.empty(40, y) ? 0 : 1;
        for (int y = 30; y < 60; ++y)
            wide += p.empty(40, y) ? 0 : 1;
        QVERIFY2(thin >= 1 && thin <= 2, qPrintable(QString::number(thin)));
        QVERIFY2(wide >= 19 && wide <= 21, qPrintable(QString::number(wide)));
        const QRect flat = inkBox(p.image.copy(0, 64, 96, 12));
        const QRect round = inkBox(p.image.copy(0, 79, 96, 12));
        QVERIFY(closeTo(QRect(flat.left(), 0, flat.width(), 1), QRect(20, 0, 40, 1)));
        QVERIFY(closeTo(QRect(round.left(), 0, round.width(), 1), QRect(15, 0, 50, 1)));
    }

    void recordLoop()
    {
        // Unsupported records are counted, ignored ones are not.
        Emf counted;
        counted.add(EMR_ANGLEARC).add(EMR_ANGLEARC).add(EMR_ANGLEARC).add(EMR_GRADIENTFILL);
        counted.add(EMR_GDICOMMENT, Le().u32(0)).add(EMR_SETBKMODE, Le().u32(2)).add(200).add(0);
        QCOMPARE(readMetafile(counted.bytes())->unsupported, 6);

        // Malformed record headers end the replay; what came before stays.
        for (quint32 size : {6u, 10u, 4000u}) {
            Emf broken;
            broken.solidBrush(1, Red).nullPen().rectangle(0, 0, 40, 40);
            broken.rawRecord(Le().u32(EMR_RECTANGLE).u32(size).rectl(50, 50, 90, 90));
            broken.rectangle(50, 0, 90, 40);
            const Played p = play(broken);
            QVERIFY(near(p.at(20, 20), Red));
            QVERIFY(p.empty(70, 70));
            QVERIFY(p.empty(70, 20));
        }

        // Records broken from the first one after the header leave nothing
        // of the picture: the metafile is refused, not shown blank.
        for (quint32 size : {0u, 6u, 4000u}) {
            Emf broken;
            broken.rawRecord(Le().u32(EMR_RECTANGLE).u32(size).rectl(50, 50, 90, 90));
            QVERIFY(!readMetafile(broken.bytes()));
            Emf afterState;
            afterState.solidBrush(1, Red).rawRecord(Le().u32(EMR_RECTANGLE).u32(size).rectl(50, 50, 90, 90));
            QVERIFY(!readMetafile(afterState.bytes()));
        }

        // EMR_EOF ends the replay before the end of the bytes.
        Emf early;
        early.solidBrush(1, Red).nullPen().rectangle(0, 0, 40, 40).add(EMR_EOF, Le().zeros(12));
        early.rectangle(50, 50, 90, 90);
        const Played e = play(early);
        QVERIFY(near(e.at(20, 20), Red));
        QVERIFY(e.empty(70, 70));

        // A polygon whose count exceeds the bytes left draws nothing; the
        // replay goes on.
        Emf overlong;
        overlong.solidBrush(1, Red).nullPen();
        overlong.add(EMR_POLYGON, Le().rectl(0, 0, 0, 0).u32(1000).i32(0).i32(0).i32(40).i32(0).i32(0).i32(40));
        overlong.rectangle(50, 50, 90, 90);
        const Played o = play(overlong);
        QVERIFY(o.empty(10, 10));
        QVERIFY(near(o.at(70, 70), Red));
    }

    void polyRecords()
    {
        Emf emf;
        emf.solidBrush(1, Red).pen(2, 0, 4, Blue).select(2);
        // Two polygons in one record, the second ending past the total: only the first.
        emf.add(EMR_POLYPOLYGON16, Le().rectl(0, 0, 0, 0).u32(2).u32(3).u32(3).u32(3)
                                       .i16(0).i16(0).i16(40).i16(0).i16(0).i16(40)
                                       .i16(50).i16(50).i16(90).i16(50).i16(50).i16(90));
        emf.add(EMR_POLYPOLYLINE, Le().rectl(0, 0, 0, 0).u32(2).u32(4).u32(2).u32(2)
                                      .i32(0).i32(60).i32(40).i32(60).i32(0).i32(80).i32(40).i32(80));
        emf.points16(EMR_POLYGON16, {{60, 0}, {90, 0}, {90, 30}});
        const Played p = play(emf);
        QVERIFY(near(p.at(10, 10), Red));
        QVERIFY(p.empty(55, 55));
        QVERIFY(near(p.at(20, 60), Blue));
        QVERIFY(near(p.at(20, 80), Blue));
        QVERIFY(near(p.at(85, 10), Red));
    }
};

MARVOLECT_TEST_MAIN(MetafileEmfTest)
#include "tst_metafile_emf.moc"
