// Metafiles from outside: every prefix and thousands of seeded mutations of
// the fixtures replay (or yield no picture) without a fault, and metafiles
// built to exhaust the player end at its caps with the picture so far.

#include "document/MetafilePicture.h"
#include "metafile_fixtures.h"
#include "testmain.h"

#include <QRandomGenerator>

#include <functional>

using namespace marvolect;
using namespace mvtest;

namespace {

// Replays and, when there is a picture, draws it small.
void exercise(const QByteArray& bytes)
{
    const auto picture = readMetafile(bytes);
    if (picture) {
        QVERIFY(picture->bounds.width() > 0 && picture->bounds.height() > 0);
        rasterizeMetafile(*picture, QSize(24, 24));
    }
}

QByteArray mutate(QByteArray bytes, QRandomGenerator& random)
{
    static const quint32 interesting[] = {0,          1,          2,          3,          4,
                                          8,          0x7F,       0x80,       0xFF,       0x7FFF,
                                          0x8000,     0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000,
                                          0xFFFFFFFF, 0xFFFFFFF8, 0x80000007, 0x2000,     0x00CC0020};
    const int edits = 1 + int(random.bounded(6));
    for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
        const qsizetype at = random.bounded(bytes.size());
        switch (random.bounded(5)) {
        case 0: bytes[at] = char(random.bounded(256)); break;
        case 1: bytes[at] = char(bytes[at] ^ (1 << random.bounded(8))); break;
        case 2: {
            const quint32 v = interesting[random.bounded(int(std::size(interesting)))];
            const qsizetype aligned = at & ~qsizetype(1);
            const int width = random.bounded(2) ? 4 : 2;
            for (int i = 0; i < width && aligned + i < bytes.size(); ++i)
                bytes[aligned + i] = char((v >> (8 * i)) & 0xFF);
            break;
        }
        case 3: bytes.truncate(at); break;
        case 4: {
            // Repeat a slice of the records.
            const qsizetype length = 1 + random.bounded(std::min<qsizetype>(64, bytes.size() - at));
            bytes.insert(at, bytes.mid(at, length));
            break;
        }
        }
    }
    return bytes;
}

QList<std::pair<const char*, QByteArray>> fixtures()
{
    return {{"EMF", richEmf()}, {"placeable WMF", richWmf(true)}, {"raw WMF", richWmf(false)}};
}

// An EMF whose last record is a red rectangle: whether it was drawn tells
// whether the replay got there.
bool reachesEnd(Emf& emf)
{
    emf.solidBrush(0x7FFFFFF0, Red).nullPen().pair(EMR_SETMAPMODE, 1, 0);
    emf.add(EMR_MODIFYWORLDTRANSFORM, Le().zeros(24).u32(1));
    emf.add(EMR_EXTSELECTCLIPRGN, Le().u32(0).u32(5)).rectangle(0, 0, 96, 96);
    const auto picture = readMetafile(emf.bytes());
    if (!picture)
        return false;
    const QImage image = rasterizeMetafile(*picture, QSize(96, 96));
    return near(image.pixelColor(48, 48), Red);
}

// The same for a WMF of the default 100 × 100 box: slot 0 becomes a red
// brush that fills the whole box.
bool reachesEnd(Wmf& wmf)
{
    wmf.remove(0).brush(0, Red).select(0).rectangle(0, 0, 100, 100);
    const auto picture = readMetafile(wmf.bytes());
    return picture && near(rasterizeMetafile(*picture, QSize(100, 100)).pixelColor(50, 50), Red);
}

} // namespace

class MetafileRobustnessTest : public QObject
{
    Q_OBJECT

private slots:
    // The fixtures themselves play, draw, and use no unsupported records
    // besides the one each carries on purpose.
    void fixturesPlay()
    {
        for (const auto& [name, bytes] : fixtures()) {
            const auto picture = readMetafile(bytes);
            QVERIFY2(picture, name);
            QCOMPARE(picture->unsupported, 1);
            QVERIFY(!inkBox(rasterizeMetafile(*picture, QSize(100, 100))).isNull());
        }
    }

    void everyPrefix()
    {
        for (const auto& [name, bytes] : fixtures()) {
            for (qsizetype n = 0; n <= bytes.size(); ++n) {
                exercise(bytes.left(n));
                if (QTest::currentTestFailed())
                    QFAIL(qPrintable(QStringLiteral("%1, prefix %2").arg(QLatin1String(name)).arg(n)));
            }
        }
    }

    void seededMutations()
    {
        for (const auto& [name, bytes] : fixtures()) {
            QRandomGenerator random(0x5EED0000u + quint32(bytes.size()));
            for (int i = 0; i < 3000; ++i) {
                exercise(mutate(bytes, random));
                if (QTest::currentTestFailed())
                    QFAIL(qPrintable(QStringLiteral("%1, mutation %2").arg(QLatin1String(name)).arg(i)));
            }
        }
    }

    void savedStateCap()
    {
        Emf below;
        for (int i = 0; i < 1000; ++i)
            below.add(EMR_SAVEDC);
        QVERIFY(reachesEnd(below));

        Emf storm;
        for (int i = 0; i < 200000; ++i)
            storm.add(EMR_SAVEDC);
        QVERIFY(!reachesEnd(storm));
    }

    // A WMF made of nothing but create records has no bound on its slots;
    // finding the first free one must not walk them all each time.
    void objectSlotStorm()
    {
        Wmf wmf;
        for (int i = 0; i < 300000; ++i)
            wmf.add(0x00F7);
        QVERIFY(reachesEnd(wmf));
    }

    // Fields may point past their own record, so many short records can take
    // one large block of bytes again and again: a replay reads a few times
    // the metafile's size at the most, and a handful of records re-reading
    // the block stays within that.
    void rereadingStorms()
    {
        constexpr int block = 32768;
        const auto emfTail = [&](Emf& emf) { emf.add(EMR_GDICOMMENT, Le().u32(block).zeros(block)); };
        const auto wmfTail = [&](Wmf& wmf) { wmf.add(0x0626, Le().zeros(block)); };
        const QList<std::pair<const char*, std::function<bool(int)>>> storms = {
            {"EMF polylines", [&](int records) {
                 Emf emf;
                 for (int i = 0; i < records; ++i)
                     emf.add(EMR_POLYLINE16, Le().rectl(0, 0, 0, 0).u32(block / 4));
                 emfTail(emf);
                 return reachesEnd(emf);
             }},
            {"EMF texts", [&](int records) {
                 Emf emf;
                 emf.font(1, -12).select(1);
                 constexpr qint64 recordSize = 76;
                 for (int i = 0; i < records; ++i) {
                     const quint32 toText = quint32((records - i) * recordSize + 12);
                     emf.add(EMR_EXTTEXTOUTW, Le().rectl(0, 0, 0, 0).u32(1).f32(1).f32(1).i32(5).i32(5)
                                                  .u32(block / 2).u32(toText).u32(0).rectl(0, 0, 0, 0).u32(0));
                 }
                 emfTail(emf);
                 return reachesEnd(emf);
             }},
            {"EMF regions", [&](int records) {
                 Emf emf;
                 for (int i = 0; i < records; ++i)
                     emf.add(EMR_FILLRGN, Le().rectl(0, 0, 0, 0).u32(32 + block).u32(0x80000004)
                                              .u32(32).u32(1).u32(block / 16).u32(block).rectl(0, 0, 0, 0));
                 emfTail(emf);
                 return reachesEnd(emf);
             }},
            {"EMF bitmaps", [&](int records) {
                 Emf emf;
                 const QByteArray header = Le().u32(40).i32(1).i32(1).u16(1).u16(32).zeros(24);
                 constexpr qint64 recordSize = 100;
                 for (int i = 0; i < records; ++i) {
                     const quint32 toHeader = quint32((records - i) * recordSize + 12);
                     Le p;
                     p.rectl(0, 0, 0, 0).i32(0).i32(0).i32(10).i32(10).u32(0x00CC0020).i32(0).i32(0);
                     p.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).u32(0).u32(0);
                     p.u32(toHeader).u32(40).u32(toHeader + 40).u32(block);
                     emf.add(EMR_BITBLT, p);
                 }
                 emf.add(EMR_GDICOMMENT, Le().u32(40 + block).raw(header).zeros(block));
                 return reachesEnd(emf);
             }},
            {"WMF polygons", [&](int records) {
                 Wmf wmf;
                 for (int i = 0; i < records; ++i)
                     wmf.add(0x0324, Le().i16(block / 4));
                 wmfTail(wmf);
                 return reachesEnd(wmf);
             }},
            // Negative point counts move back to points already read.
            {"WMF polypolygon", [&](int polygons) {
                 Wmf wmf;
                 Le p;
                 p.i16(polygons);
                 for (int j = 0; j < polygons; ++j)
                     p.i16(j % 2 ? -block / 4 : block / 4);
                 p.zeros(block);
                 wmf.add(0x0538, p);
                 return reachesEnd(wmf);
             }},
        };
        for (const auto& [name, reaches] : storms) {
            QVERIFY2(reaches(3), name);
            QVERIFY2(!reaches(300), name);
        }
    }

    // Saving, clipping and restoring in a loop keeps each clip simple and
    // stays within the caps; a clip that grows with every record does not.
    void clipStorms()
    {
        Emf restored;
        for (int i = 0; i < 2000; ++i) {
            restored.add(EMR_SAVEDC).add(EMR_INTERSECTCLIPRECT, Le().rectl(i % 50, 0, 96, 96));
            restored.add(EMR_EXCLUDECLIPRECT, Le().rectl(10, 10, 12, 12)).add(EMR_RESTOREDC, Le().i32(-1));
        }
        QVERIFY(reachesEnd(restored));

        Emf holes;
        for (int i = 0; i < 100000; ++i)
            holes.add(EMR_EXCLUDECLIPRECT, Le().rectl(i % 300, i / 300, i % 300 + 1, i / 300 + 1));
        QVERIFY(!reachesEnd(holes));

        Emf xors;
        for (int i = 0; i < 20000; ++i)
            xors.clipRegion({QRect(i % 97, i % 89, 3, 3)}, i == 0 ? 5 : 3);
        QVERIFY(!reachesEnd(xors));

        // Two star-shaped clip paths with many crossings.
        Emf stars;
        const QList<QPoint> star = crossingPoints(3000);
        stars.add(EMR_BEGINPATH).points(EMR_POLYGON, star).add(EMR_ENDPATH).value(EMR_SELECTCLIPPATH, 5);
        stars.add(EMR_BEGINPATH).points(EMR_POLYGON, star).add(EMR_ENDPATH).value(EMR_SELECTCLIPPATH, 3);
        QVERIFY(!reachesEnd(stars));

        // Each clipped text records the clip again: under a clip of many
        // rectangles, a storm of them ends too.
        QList<QRect> scattered;
        for (int i = 0; i < 4096; ++i)
            scattered.append(QRect((i * 37) % 90, (i * 11) % 90, 2, 2));
        const auto clippedTexts = [&](int count) {
            Emf emf;
            emf.clipRegion(scattered, 5).font(1, -12).select(1);
            for (int i = 0; i < count; ++i)
                emf.text(QPoint(10, 10), QStringLiteral("A"), {}, 4, QRect(0, 0, 90, 90));
            return emf;
        };
        Emf fewTexts = clippedTexts(10);
        QVERIFY(reachesEnd(fewTexts));
        Emf manyTexts = clippedTexts(300);
        QVERIFY(!reachesEnd(manyTexts));
    }

    void regionCap()
    {
        QList<QRect> rects;
        for (int i = 0; i < 4096; ++i)
            rects.append(QRect(i % 64, i / 64, 1, 1));
        Emf within;
        within.clipRegion(rects, 5);
        QVERIFY(reachesEnd(within));

        rects.append(QRect(0, 0, 96, 96));
        Emf beyond;
        beyond.clipRegion(rects, 5);
        QVERIFY(!reachesEnd(beyond));
    }

    // Bitmap headers that claim more pixels than their bytes or the limit
    // allow decode to nothing; the replay goes on.
    void bitmapClaims_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("bitsLength");
        const auto info = [](qint32 w, qint32 h, int bits, quint32 compression) {
            return Le().u32(40).i32(w).i32(h).u16(1).u16(bits).u32(compression).zeros(20).bytes;
        };
        QTest::newRow("huge, uncompressed, few bytes") << info(30000, 30000, 24, 0) << 64;
        QTest::newRow("huge, top-down") << info(30000, -30000, 32, 0) << 64;
        QTest::newRow("huge, run-length") << info(60000, 60000, 8, 1) + QByteArray(1024, '\0') << 64;
        QTest::newRow("beyond the pixel limit, full bytes") << info(8193, 4096, 1, 0) << 8193 / 8 * 4096 + 4096;
        QTest::newRow("minimum int height") << info(16, std::numeric_limits<qint32>::min(), 1, 0) << 64;
        QTest::newRow("header of 11 bytes") << QByteArray(Le().u32(12).u16(1).u16(1).u16(1).u8(1)) << 64;
        QTest::newRow("core header, huge") << QByteArray(Le().u32(12).u16(65535).u16(65535).u16(1).u16(24)) << 64;
    }
    void bitmapClaims()
    {
        QFETCH(QByteArray, header);
        QFETCH(int, bitsLength);
        Dib dib{header, QByteArray(bitsLength, '\x55')};
        Emf emf;
        emf.add(EMR_STRETCHDIBITS, stretchDibits(QRect(0, 0, 96, 96), dib, QRect(0, 0, 1, 1)));
        QVERIFY(reachesEnd(emf));
    }

    // Pixels decoded in one replay are limited: many records referring to
    // one large bitmap stored once end the replay.
    void pixelBudget()
    {
        // 4096 × 4096 at one bit a pixel: 2 MiB of bits, 16 Mi pixels.
        Le header;
        header.u32(40).i32(4096).i32(4096).u16(1).u16(1).u32(0).zeros(12).u32(2).u32(0).color(Black).color(White);
        const QByteArray bits(4096 / 8 * 4096, '\0');
        const auto brushes = [&](int count) {
            Emf emf;
            // The records point past their own end at the bitmap kept in a
            // comment at the very end.
            const qint64 recordSize = 32;
            for (int i = 0; i < count; ++i) {
                const qint64 toEnd = (count - i) * recordSize + 12;
                emf.add(EMR_CREATEDIBPATTERNBRUSHPT, Le().u32(1).u32(0).u32(quint32(toEnd)).u32(quint32(header.size()))
                                                         .u32(quint32(toEnd + header.size())).u32(quint32(bits.size())));
            }
            emf.add(EMR_GDICOMMENT, Le().u32(quint32(header.size() + bits.size())).raw(header).raw(bits));
            return emf;
        };
        Emf few = brushes(3);
        QVERIFY(reachesEnd(few));
        Emf many = brushes(8);
        QVERIFY(!reachesEnd(many));
    }

    // A replay plays a million records at the most: a metafile with more is
    // refused whole, whatever its records are.
    void recordCap()
    {
        const auto cap = [](auto metafile, const QByteArray& record) {
            auto within = metafile;
            within.rawRecord(record.repeated(999000));
            QVERIFY(reachesEnd(within));
            metafile.rawRecord(record.repeated(1000000));
            QVERIFY(!readMetafile(metafile.bytes()));
        };
        cap(Emf(), Le().u32(EMR_SETTEXTCOLOR).u32(12).u32(0));
        cap(Wmf(), Le().u32(5).u16(0x0209).u32(0));
    }

    // Drawing that would take long to rasterise at the renderer's largest
    // size is refused: many lines across the picture, many fills of all of
    // it, many large texts. A raw WMF without a box is judged by the bounds
    // of what it drew.
    void drawingBudget_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("within");
        QTest::addColumn<int>("beyond");
        QTest::newRow("EMF lines") << "EMF lines" << 2000 << 30000;
        QTest::newRow("EMF fills") << "EMF fills" << 100 << 1000;
        QTest::newRow("EMF texts") << "EMF texts" << 20 << 300;
        // Beyond: all at one spot, so that only their number counts; the
        // list is refused before it is read.
        QTest::newRow("EMF points") << "EMF points" << 1000 << 5000000;
        QTest::newRow("placeable WMF lines") << "placeable WMF lines" << 2000 << 30000;
        QTest::newRow("raw WMF lines") << "raw WMF lines" << 2000 << 30000;
    }
    void drawingBudget()
    {
        QFETCH(QString, kind);
        QFETCH(int, within);
        QFETCH(int, beyond);
        const auto metafile = [&kind](int count) -> QByteArray {
            if (kind.endsWith(QLatin1String("WMF lines"))) {
                Wmf wmf(kind.startsWith(QLatin1String("placeable")));
                for (int i = 0; i < count; ++i)
                    wmf.yx(0x0213, (i % 2) * 100, ((i / 2) % 2) * 100);
                return wmf.bytes();
            }
            Emf emf;
            emf.solidBrush(1, Red).font(2, -90).select(2);
            if (kind == QLatin1String("EMF points")) {
                const int next = count > 1000 ? 5 : 6;
                const QByteArray pair = Le().i16(5).i16(5).i16(next).i16(next);
                emf.add(EMR_POLYLINE16, Le().rectl(0, 0, 0, 0).u32(quint32(count)).raw(pair.repeated(count / 2)));
                return emf.bytes();
            }
            for (int i = 0; i < count; ++i) {
                if (kind == QLatin1String("EMF lines"))
                    emf.pair(EMR_LINETO, (i % 2) * 96, ((i / 2) % 2) * 96);
                else if (kind == QLatin1String("EMF fills"))
                    emf.points(EMR_POLYGON, {{0, 0}, {96, 0}, {96, 96}, {0, 96}});
                else
                    emf.text(QPoint(0, 0), QStringLiteral("W"));
            }
            return emf.bytes();
        };
        const auto played = readMetafile(metafile(within));
        QVERIFY(played);
        QVERIFY(!inkBox(rasterizeMetafile(*played, QSize(96, 96))).isNull());
        QVERIFY(!readMetafile(metafile(beyond)));
    }

    // Headers whose frame or reference device make the picture thousands of
    // times taller than wide (or the reverse): a text is then far larger
    // than the picture is narrow, and stretching the picture to the image
    // made its glyphs crash the font engine (the first row) or take seconds
    // and a gigabyte of glyph cache (a character no font has, drawn as a box).
    void textsInNarrowPictures_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QSize>("device");
        QTest::addColumn<QSize>("millimetres");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inked");
        QTest::newRow("tall frame, flat device") << QRect(QPoint(0, 0), QPoint(2540, 67111404)) << QSize(9600, 50341248)
                                                << QSize(50331648, 1174405120) << QStringLiteral("AB") << false;
        QTest::newRow("flat device, missing glyph")
            << QRect(QPoint(0, 0), QPoint(2540, 2540)) << QSize(-855628416, 9600) << QSize(1178864108, 1735289165)
            << QStringLiteral("\u0700") << false;
        // Half a pixel wide: the text shows, stretched across the image.
        QTest::newRow("narrow frame, text inside") << QRect(QPoint(0, 0), QPoint(13, 2540)) << QSize(9600, 9600)
                                                  << QSize(2540, 2540) << QStringLiteral("W") << true;
    }
    void textsInNarrowPictures()
    {
        QFETCH(QRect, frame);
        QFETCH(QSize, device);
        QFETCH(QSize, millimetres);
        QFETCH(QString, text);
        QFETCH(bool, inked);
        Emf emf(frame, QRect(QPoint(0, 0), QPoint(99, 99)), device, millimetres);
        emf.value(EMR_SETTEXTALIGN, 24).add(EMR_SETTEXTCOLOR, Le().color(Red)).text(QPoint(0, 50), text);
        const auto picture = readMetafile(emf.bytes());
        QVERIFY(picture);
        const QImage image = rasterizeMetafile(*picture, QSize(64, 48));
        QVERIFY(!image.isNull());
        QCOMPARE(!inkBox(image).isNull(), inked);
    }

    // Sizes and transforms that overflow: no fault, and drawing goes on.
    void overflowingValues()
    {
        Emf emf;
        emf.font(1, std::numeric_limits<qint32>::min()).select(1).text(QPoint(10, 10), QStringLiteral("X"));
        emf.font(2, std::numeric_limits<qint32>::max()).select(2);
        emf.value(EMR_SETTEXTALIGN, 6 | 1).text(QPoint(10, 10), QStringLiteral("XY"), {2147483647, 2147483647});
        emf.pair(EMR_SETMAPMODE, 8, 0).pair(EMR_SETWINDOWEXTEX, 1, 1).pair(EMR_SETVIEWPORTEXTEX, 1, 1);
        for (int i = 0; i < 40; ++i)
            emf.add(EMR_SCALEVIEWPORTEXTEX, Le().i32(2147483647).i32(1).i32(-2147483647).i32(1));
        emf.rectangle(0, 0, 10, 10).arc(EMR_PIE, QRect(0, 0, 10, 10), QPoint(10, 5), QPoint(5, 0));
        emf.text(QPoint(1, 1), QStringLiteral("Z"));
        emf.add(EMR_SCALEVIEWPORTEXTEX, Le().i32(0).i32(1).i32(0).i32(1)).rectangle(0, 0, 10, 10);
        emf.add(EMR_INTERSECTCLIPRECT, Le().rectl(0, 0, 10, 10)).add(EMR_EXCLUDECLIPRECT, Le().rectl(0, 0, 5, 5));
        emf.add(EMR_BEGINPATH).ellipse(0, 0, 10, 10).add(EMR_ENDPATH).value(EMR_SELECTCLIPPATH, 3);
        emf.pair(EMR_SETMAPMODE, 1, 0);
        emf.add(EMR_SETWORLDTRANSFORM, Le().f32(3e38f).f32(3e38f).f32(3e38f).f32(3e38f).f32(3e38f).f32(3e38f));
        emf.rectangle(-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647);
        emf.add(EMR_INTERSECTCLIPRECT, Le().rectl(-2147483647 - 1, 0, 2147483647, 10));
        emf.add(EMR_EXCLUDECLIPRECT, Le().rectl(0, 0, 2147483647, 2147483647));
        emf.add(EMR_BEGINPATH).ellipse(-2147483647, 0, 2147483647, 10).add(EMR_ENDPATH).value(EMR_SELECTCLIPPATH, 3);
        emf.clipRegion({QRect(-2147483647, -2147483647, 2147483647, 2147483647)}, 3);
        emf.arc(EMR_PIE, QRect(0, 0, 2147483647, 2147483647), QPoint(1, 1), QPoint(2, 2));
        emf.add(EMR_MODIFYWORLDTRANSFORM, Le().zeros(24).u32(1)).pair(EMR_SETMAPMODE, 1, 0);
        // Dashed lines far longer than the picture, thin and wide.
        emf.pen(3, 2, 1, Blue).select(3).points(EMR_POLYLINE, {{-2147483647, 5}, {2147483647, 7}});
        emf.pen(4, 3, 3, Blue).select(4).points(EMR_POLYLINE, {{-2147483647, 9}, {2147483647, 11}});
        emf.add(EMR_SETWORLDTRANSFORM, Le().f32(1e6f).f32(0).f32(0).f32(1e6f).f32(0).f32(0));
        emf.points(EMR_POLYLINE, {{-2147483647, 0}, {2147483647, 0}});
        emf.arc(EMR_ARC, QRect(-2147483647, -2147483647, 2147483647, 2147483647), QPoint(0, 1), QPoint(1, 0));
        emf.add(EMR_RESTOREDC, Le().i32(std::numeric_limits<qint32>::min()));
        emf.add(EMR_POLYPOLYGON, Le().rectl(0, 0, 0, 0).u32(0xFFFFFFFF).u32(0xFFFFFFFF));
        emf.add(EMR_EXTTEXTOUTW, Le().zeros(28).i32(0).i32(0).u32(0xFFFFFFFF).u32(0xFFFFFFF0).u32(0x2000).zeros(16).u32(0xFFFFFFF0));
        QVERIFY(reachesEnd(emf));

        Wmf w;
        w.font(-32768).select(0).add(0x0521, Le().i16(1).raw("X").u8(0).i16(-32768).i16(-32768));
        w.add(0x0A32, Le().i16(0).i16(0).i16(32767).u16(6));
        w.add(0x0538, Le().i16(32767).i16(-1));
        w.windowExt(1, 1).yx(0x020E, 32767, 32767);
        for (int i = 0; i < 80; ++i)
            w.add(0x0412, Le().i16(1).i16(32767).i16(1).i16(32767));
        w.rectangle(-32768, -32768, 32767, 32767);
        QVERIFY(readMetafile(w.bytes()));
    }
};

MARVOLECT_TEST_MAIN(MetafileRobustnessTest)
#include "tst_metafile_robustness.moc"
