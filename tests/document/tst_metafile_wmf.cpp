// WMF replay, placeable and raw: extent and size, the window mapping, the
// object slots, text, bitmaps and the record loop. The placeable box is
// 100 × 100 units unless a case says otherwise; rasters are one pixel a unit.

#include "document/MetafilePicture.h"
#include "metafile_fixtures.h"
#include "testmain.h"

using namespace marvolect;
using namespace mvtest;

namespace {

// Solid red brush (slot 0) and a null pen (slot 1).
Wmf& redFill(Wmf& w)
{
    return w.brush(0, Red).select(0).pen(5, 0, Black).select(1);
}

} // namespace

class MetafileWmfTest : public QObject
{
    Q_OBJECT

private slots:
    void placeableExtent()
    {
        // Box (0, 0)-(1000, 500) at 1440 units per inch; the records' window
        // of 2000 × 1000 is mapped onto it at half scale.
        Wmf w(true, QRect(0, 0, 1000, 500), 1440);
        w.windowOrg(0, 0).windowExt(2000, 1000);
        redFill(w).rectangle(0, 0, 1000, 500);
        const auto picture = readMetafile(w.bytes());
        QVERIFY(picture);
        QCOMPARE(picture->bounds, QRectF(0, 0, 1000, 500));
        QCOMPARE(picture->widthMm, 1000 / (1440 / 25.4));
        QCOMPARE(picture->heightMm, 500 / (1440 / 25.4));
        QVERIFY(qAbs(picture->widthMm - 17.64) < 0.01);
        QCOMPARE(picture->unsupported, 0);
        const QImage image = rasterOf(*picture);
        QVERIFY(closeTo(inkBox(image), QRect(0, 0, 500, 250)));
    }

    void rawExtentFromWindow()
    {
        Wmf w(false);
        w.windowOrg(100, 50).windowExt(400, 300).windowOrg(7, 7);
        redFill(w).rectangle(100, 50, 300, 200);
        const Played p = play(w.bytes());
        QCOMPARE(p.picture.bounds, QRectF(100, 50, 400, 300));
        QVERIFY(qAbs(p.picture.widthMm - 105.83) < 0.01);
        QCOMPARE(p.picture.heightMm, 79.375);
        // The later window origin moves the drawing: (100, 50) lands at 193, 93.
        QVERIFY(near(p.at(250, 150), Red));
        QVERIFY(p.empty(150, 70));
    }

    void rawExtentFromDrawing()
    {
        // A window extent negative in one direction is no extent: the window
        // maps onto the default viewport of 1 × 1, shrinking the drawing, and
        // the bounds are what was drawn.
        Wmf w(false);
        w.windowExt(400, -300);
        redFill(w).rectangle(0, 0, 4000, -3000);
        const auto picture = readMetafile(w.bytes());
        QVERIFY(picture);
        QVERIFY(picture->bounds.width() >= 10 && picture->bounds.width() <= 12);
        QVERIFY(picture->bounds.height() >= 10 && picture->bounds.height() <= 12);
        QCOMPARE(picture->widthMm, picture->bounds.width() / 3.7795275590551185);
    }

    void mapModes_data()
    {
        QTest::addColumn<int>("mapMode");
        QTest::addColumn<QRect>("expected");
        // Window 200 × 100 onto the box of 100 × 100.
        QTest::newRow("MM_TEXT is ignored") << 1 << QRect(0, 0, 100, 100);
        QTest::newRow("MM_HIMETRIC is ignored") << 3 << QRect(0, 0, 100, 100);
        QTest::newRow("MM_ISOTROPIC") << 7 << QRect(0, 0, 100, 50);
        QTest::newRow("MM_ANISOTROPIC") << 8 << QRect(0, 0, 100, 100);
    }
    void mapModes()
    {
        QFETCH(int, mapMode);
        QFETCH(QRect, expected);
        Wmf w;
        w.add(0x0103, Le().i16(mapMode)).windowExt(200, 100);
        redFill(w).rectangle(0, 0, 200, 100);
        QVERIFY(closeTo(inkBox(play(w.bytes()).image), expected));
    }

    void viewportRecords()
    {
        // Viewport origin and extent, their offsets and scaling.
        Wmf w;
        w.windowExt(100, 100);
        w.yx(0x020E, 200, 200);               // viewport extent 200 × 200: factor 2
        w.add(0x0412, Le().i16(2).i16(1).i16(2).i16(1)); // halved again: factor 1
        w.yx(0x020D, 10, 0).yx(0x0211, 0, 20); // viewport origin (10, 20)
        w.add(0x020F, Le().i16(5).i16(5));     // window origin (5, 5)
        redFill(w).rectangle(5, 5, 25, 25);
        QVERIFY(closeTo(inkBox(play(w.bytes()).image), QRect(10, 20, 20, 20)));
    }

    void objectSlots()
    {
        // Pen in slot 0, red brush in 1; deleting 0 frees it for the font, so
        // the blue brush takes slot 2.
        Wmf w;
        w.pen(5, 0, Black).brush(0, Red).remove(0).font(-12).brush(0, Blue);
        w.select(2).rectangle(0, 0, 50, 50);
        w.select(1).rectangle(50, 0, 100, 50);
        // An index at or above the slot count changes nothing.
        w.select(3).select(40).rectangle(0, 50, 50, 100);
        // A placeholder slot changes nothing either.
        w.add(0x00F7).select(3).rectangle(50, 50, 100, 100);
        const Played p = play(w.bytes());
        QVERIFY(near(p.at(25, 25), Blue));
        QVERIFY(near(p.at(75, 25), Red));
        QVERIFY(near(p.at(25, 75), Red));
        QVERIFY(near(p.at(75, 75), Red));

        // Freed slots are taken lowest first, whatever the order of deleting.
        Wmf order;
        order.brush(0, Blue).brush(0, Green).brush(0, Blue).pen(5, 0, Black).select(3);
        order.remove(2).remove(0).brush(0, Red).brush(0, Black);
        order.select(0).rectangle(0, 0, 50, 100).select(2).rectangle(50, 0, 100, 100);
        const Played q = play(order.bytes());
        QVERIFY(near(q.at(25, 50), Red));
        QVERIFY(near(q.at(75, 50), Black));
    }

    void saveRestoreAndClipping()
    {
        Wmf w;
        redFill(w).brush(0, Blue); // slot 2
        w.add(0x001E).add(0x0416, Wmf::rect16(0, 0, 50, 50)).add(0x0415, Wmf::rect16(10, 10, 20, 20));
        w.select(2).add(0x001E).select(0).add(0x0127, Le().i16(-1)); // blue again, still clipped
        w.rectangle(0, 0, 100, 100);
        w.add(0x0127, Le().i16(1)).rectangle(60, 60, 100, 100); // red, unclipped
        const Played p = play(w.bytes());
        QVERIFY(near(p.at(30, 30), Blue));
        QVERIFY(p.empty(15, 15));
        QVERIFY(p.empty(70, 30));
        QVERIFY(near(p.at(80, 80), Red));
    }

    void shapes()
    {
        Wmf w;
        redFill(w);
        // Pie under a window flipped upside down: still counterclockwise as
        // seen, so from the right round to the top is the upper-right quarter.
        w.windowOrg(0, 100).windowExt(100, -100);
        w.add(0x081A, Le().i16(90).i16(50).i16(50).i16(90).raw(Wmf::rect16(10, 10, 90, 90)));
        w.windowOrg(0, 0).windowExt(100, 100);
        w.add(0x061C, Le().i16(20).i16(20).raw(Wmf::rect16(0, 92, 30, 100)));
        w.add(0x0538, Le().i16(2).i16(3).i16(0).i16(70).i16(0).i16(90).i16(0).i16(80).i16(20));
        const Played p = play(w.bytes());
        QVERIFY(near(p.at(70, 30), Red));
        QVERIFY(p.empty(30, 30));
        QVERIFY(p.empty(70, 70));
        QVERIFY(near(p.at(15, 96), Red));
        QVERIFY(near(p.at(80, 5), Red));
    }

    void pens()
    {
        // Dashed one-pixel line: gaps along it; a wide pen covers its width.
        Wmf w;
        w.pen(1, 1, Black).select(0).polygon(0x0325, {{0, 10}, {100, 10}});
        w.pen(0, 10, Red).select(1).polygon(0x0325, {{0, 50}, {100, 50}});
        w.pen(5, 10, Red).select(2).polygon(0x0325, {{0, 80}, {100, 80}});
        const Played p = play(w.bytes());
        int inked = 0;
        for (int x = 0; x < 100; ++x)
            inked += (p.empty(x, 9.5) && p.empty(x, 10)) ? 0 : 1;
        QVERIFY(inked > 20 && inked < 95);
        QVERIFY(near(p.at(50, 46), Red));
        QVERIFY(near(p.at(50, 54), Red));
        QVERIFY(p.empty(50, 80));
    }

    void text()
    {
        // META_TEXTOUT of 3 characters: the reference point after the padded
        // text, y at 12 and x at 14.
        Wmf w(true, QRect(0, 0, 200, 100));
        w.font(-30).select(0).add(0x012E, Le().u16(24));
        w.add(0x0521, Le().i16(3).raw("HHH").u8(0).i16(60).i16(20));
        const QRect ink = inkBox(play(w.bytes()).image);
        QVERIFY2(ink.left() >= 20 && ink.left() <= 24, qPrintable(QString::number(ink.left())));
        QVERIFY2(ink.bottom() >= 58 && ink.bottom() <= 60, qPrintable(QString::number(ink.bottom())));

        // META_EXTTEXTOUT with an opaque rectangle and spacing.
        Wmf e(true, QRect(0, 0, 200, 100));
        e.font(-30).select(0).add(0x012E, Le().u16(24)).add(0x0201, Le().color(Blue));
        e.add(0x0A32, Le().i16(60).i16(10).i16(2).u16(2).i16(0).i16(0).i16(10).i16(10).raw("HH").i16(80).i16(10));
        const Played p = play(e.bytes());
        QVERIFY(near(p.at(5, 5), Blue));
        const QRect spaced = inkBox(p.image.copy(12, 0, 188, 100));
        QVERIFY(spaced.right() + 12 > 100); // second H at 90

        // A font face from the record's bytes; text colour.
        Wmf c(true, QRect(0, 0, 200, 100));
        c.font(-30, "Liberation Mono").select(0).add(0x012E, Le().u16(24)).add(0x0209, Le().color(Red));
        c.add(0x0521, Le().i16(1).raw("I").u8(0).i16(60).i16(20));
        const Played cp = play(c.bytes());
        bool red = false;
        for (int x = 20; x < 40 && !red; ++x)
            for (int y = 35; y < 60 && !red; ++y)
                red = near(cp.at(x, y), Red);
        QVERIFY(red);
    }

    void bitmaps()
    {
        // An 8-bit DIB without clrUsed carries all 256 colours before its bits.
        QList<QColor> palette(256, Black);
        palette[1] = Red;
        palette[2] = Blue;
        const Dib full = makeDib(2, {{1, 2}, {2, 1}}, 8, palette, 0);
        {
            // META_STRETCHDIB: the stored source y counts from the bottom row.
            Wmf w;
            w.add(0x0F43, Le().u32(0x00CC0020).u16(0).i16(2).i16(2).i16(0).i16(0).i16(100).i16(100).i16(0).i16(0).raw(full.packed()));
            w.add(0x0F43, Le().u32(0x00CC0020).u16(0).i16(1).i16(1).i16(0).i16(0).i16(20).i16(20).i16(80).i16(80).raw(full.packed()));
            const Played p = play(w.bytes());
            QVERIFY(near(p.at(10, 10), Red));
            QVERIFY(near(p.at(90, 10), Blue));
            QVERIFY(near(p.at(10, 90), Blue));
            QVERIFY(near(p.at(85, 85), Blue)); // bottom-left pixel, stretched
        }
        {
            // META_DIBSTRETCHBLT and META_DIBBITBLT take the source as stored.
            Wmf w;
            w.add(0x0B41, Le().u32(0x00CC0020).i16(1).i16(1).i16(0).i16(1).i16(50).i16(50).i16(0).i16(0).raw(full.packed()));
            w.add(0x0940, Le().u32(0x00CC0020).i16(0).i16(0).i16(2).i16(2).i16(60).i16(60).raw(full.packed()));
            const Played p = play(w.bytes());
            QVERIFY(near(p.at(25, 25), Blue));
            QVERIFY(near(p.at(60, 60), Red));
            QVERIFY(near(p.at(61, 60), Blue));
        }
        {
            // A pattern brush from a packed DIB.
            const Dib stripes = makeDib(2, {{0, 1}}, 1, {Green, Blue});
            Wmf w;
            w.add(0x0142, Le().u16(3).u16(0).raw(stripes.packed())).select(0).pen(5, 0, Black).select(1);
            w.rectangle(0, 0, 100, 100);
            const Played p = play(w.bytes());
            QVERIFY(near(p.at(10, 10), Green));
            QVERIFY(near(p.at(11, 10), Blue));
        }
    }

    void blockFills()
    {
        Wmf w;
        w.brush(0, Green).select(0);
        // META_DIBBITBLT of exactly 12 words carries no bitmap: a fill, also for SRCCOPY.
        w.add(0x0940, Le().u32(0x00CC0020).u16(0).i16(0).i16(0).i16(40).i16(40).i16(0).i16(0));
        w.add(0x061D, Le().u32(0x00000042).i16(40).i16(40).i16(0).i16(50));
        w.add(0x061D, Le().u32(0x00FF0062).i16(40).i16(40).i16(50).i16(0));
        // A bitmap that does not decode fills too.
        w.add(0x0B41, Le().u32(0x00CC0020).i16(1).i16(1).i16(0).i16(0).i16(40).i16(40).i16(50).i16(50).raw("junk"));
        w.add(0x012B, Le().u16(0)).add(0x0105, Le().u16(1)).add(0x0626, Le().u16(0)).add(0x0102, Le().u16(1));
        const Played p = play(w.bytes());
        QVERIFY(near(p.at(20, 20), Green));
        QVERIFY(near(p.at(70, 20), Black));
        QVERIFY(near(p.at(20, 70), White));
        QVERIFY(near(p.at(70, 70), Green));
        // META_PAINTREGION and META_SETRELABS count; META_ESCAPE and SETBKMODE do not.
        QCOMPARE(p.picture.unsupported, 2);
    }

    void recordLoop()
    {
        // A record of 2 words ends the replay, as does an early META_EOF.
        for (const QByteArray& end : {Le().u32(2).u16(0x041B).bytes, Le().u32(3).u16(0).bytes,
                                      Le().u32(1000).u16(0x041B).bytes}) {
            Wmf w;
            redFill(w).rectangle(0, 0, 40, 40).rawRecord(end).rectangle(60, 60, 100, 100);
            const Played p = play(w.bytes());
            QVERIFY(near(p.at(20, 20), Red));
            QVERIFY(p.empty(80, 80));
        }
        // Broken before anything was drawn: the metafile is refused.
        Wmf broken;
        redFill(broken).rawRecord(Le().u32(0).u16(0x041B).bytes).rectangle(60, 60, 100, 100);
        QVERIFY(!readMetafile(broken.bytes()));
        // Point lists that do not fit draw nothing; the replay goes on.
        Wmf w;
        redFill(w).add(0x0324, Le().i16(500).i16(0).i16(0).i16(40).i16(0).i16(0).i16(40));
        w.rectangle(60, 60, 100, 100);
        const Played p = play(w.bytes());
        QVERIFY(p.empty(5, 5));
        QVERIFY(near(p.at(80, 80), Red));
    }
};

MARVOLECT_TEST_MAIN(MetafileWmfTest)
#include "tst_metafile_wmf.moc"
