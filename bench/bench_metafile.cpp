// Replay times of the metafile player: an ordinary metafile, metafiles
// built to exhaust it (which end at the player's caps or are refused), and
// the heaviest pictures the drawing budget lets through, rasterised at the
// renderer's largest size.

#include "../tests/document/metafile_fixtures.h"
#include "document/MetafilePicture.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace mvtest;

namespace {

// Each run times readMetafile, then rasterizeMetafile at side × side. The raster time is still
// added when the picture was refused, so it is near zero then. `drawn` counts the runs that gave a
// non-null image, and a refused file shows 0 drawn.
void measure(const char* name, const QByteArray& bytes, int runs = 3, int side = 200)
{
    qint64 replay = 0, raster = 0;
    int drawn = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto picture = marvolect::readMetafile(bytes);
        replay += timer.nsecsElapsed();
        timer.restart();
        if (picture && !marvolect::rasterizeMetafile(*picture, QSize(side, side)).isNull())
            ++drawn;
        raster += timer.nsecsElapsed();
    }
    std::printf("%-36s %9lld bytes: replay %9.2f ms, raster %9.2f ms (%d drawn)\n", name, qlonglong(bytes.size()),
                double(replay) / 1e6 / runs, double(raster) / 1e6 / runs, drawn);
}

// One kind of drawing repeated `count` times in a 96 × 96 pixel EMF.
QByteArray drawing(int kind, int count)
{
    Emf emf;
    // The font height is -10 for kind 3 (small texts) and -90 for every other kind; only kinds 3
    // and 4 draw text with it.
    emf.solidBrush(1, Red).font(2, kind == 3 ? -10 : -90).select(2);
    for (int i = 0; i < count; ++i) {
        switch (kind) {
        // Kind 0 runs corner to corner: i = 0, 1, 2, 3 give (0,0), (96,0), (0,96), (96,96), and
        // then the cycle repeats.
        case 0: emf.pair(EMR_LINETO, (i % 2) * 96, ((i / 2) % 2) * 96); break;
        // Kind 1 moves only between (10,10) and (11,11), so each line is one pixel long.
        case 1: emf.pair(EMR_LINETO, 10 + i % 2, 10 + i % 2); break;
        case 2: emf.points(EMR_POLYGON, {{0, 0}, {96, 0}, {48, 96}, {0, 50}}); break;
        case 3: emf.text(QPoint(i % 80, (i * 7) % 80), QStringLiteral("Ab")); break;
        default: emf.text(QPoint(0, 0), QStringLiteral("W")); break;
        }
    }
    return emf.bytes();
}

// The most of one kind of drawing a picture may hold (within 5 %).
int mostAccepted(int kind)
{
    // The count doubles while the picture is still read. If 1024 is read and 2048 is refused,
    // bisection then starts between the two. If a single drawing is refused, the loop never runs
    // and 1 is returned.
    int accepted = 1, refused = 1;
    while (marvolect::readMetafile(drawing(kind, refused))) {
        accepted = refused;
        refused *= 2;
    }
    // The loop stops once the gap is at most accepted / 20 + 1. With 1024 accepted, the gap must
    // fall to 52 or less.
    while (refused - accepted > accepted / 20 + 1) {
        const int middle = (accepted + refused) / 2;
        (marvolect::readMetafile(drawing(kind, middle)) ? accepted : refused) = middle;
    }
    return accepted;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    measure("rich EMF", richEmf(), 50);
    measure("rich placeable WMF", richWmf(true), 50);

    Emf saves;
    // 200000 saves and not one restore, so the saved states only pile up.
    for (int i = 0; i < 200000; ++i)
        saves.add(EMR_SAVEDC);
    measure("SaveDC storm", saves.bytes());

    Emf restored;
    for (int i = 0; i < 100000; ++i) {
        // Each round saves the state, narrows the clip, cuts a hole and restores with -1, so the
        // clip stack grows and shrinks in every round.
        restored.add(EMR_SAVEDC).add(EMR_INTERSECTCLIPRECT, Le().rectl(i % 50, 0, 96, 96));
        restored.add(EMR_EXCLUDECLIPRECT, Le().rectl(10, 10, 12, 12)).add(EMR_RESTOREDC, Le().i32(-1));
    }
    measure("save, clip, restore storm", restored.bytes());

    Emf holes;
    for (int i = 0; i < 100000; ++i)
        holes.add(EMR_EXCLUDECLIPRECT, Le().rectl(i % 300, i / 300, i % 300 + 1, i / 300 + 1));
    measure("growing clip storm", holes.bytes());

    Emf xors;
    for (int i = 0; i < 20000; ++i)
        xors.clipRegion({QRect(i % 97, i % 89, 3, 3)}, i == 0 ? 5 : 3);
    measure("region XOR storm", xors.bytes());

    Emf stars;
    const QList<QPoint> star = crossingPoints(3000);
    // The same 3000-point star is made into a clip path twice, with mode values 5 and then 3.
    stars.add(EMR_BEGINPATH).points(EMR_POLYGON, star).add(EMR_ENDPATH).value(EMR_SELECTCLIPPATH, 5);
    stars.add(EMR_BEGINPATH).points(EMR_POLYGON, star).add(EMR_ENDPATH).value(EMR_SELECTCLIPPATH, 3);
    measure("crossing clip paths", stars.bytes());

    // Each size is used both as a clip path with a 96 × 96 rectangle drawn through it and as a
    // filled polygon, with one run each.
    for (int n : {3000, 6000, 12000}) {
        const QList<QPoint> points = crossingPoints(n);
        Emf clip;
        clip.add(EMR_BEGINPATH).points(EMR_POLYGON, points).add(EMR_ENDPATH).value(EMR_SELECTCLIPPATH, 5);
        clip.rectangle(0, 0, 96, 96);
        measure(qPrintable(QStringLiteral("clip path of %1 crossing edges").arg(n)), clip.bytes(), 1);
        Emf fill;
        fill.points(EMR_POLYGON, points);
        measure(qPrintable(QStringLiteral("polygon of %1 crossing edges").arg(n)), fill.bytes(), 1);
    }

    QList<QRect> rects;
    for (int i = 0; i < 4096; ++i)
        rects.append(QRect((i % 64) * 2, (i / 64) * 2, 3, 3));
    Emf region;
    region.clipRegion(rects, 5);
    // The same 4096-rectangle region is applied 50 more times with mode value 1.
    for (int i = 0; i < 50; ++i)
        region.clipRegion(rects, 1);
    measure("overlapping 4096-rectangle regions", region.bytes());

    Emf texts;
    texts.font(1, -12).select(1);
    for (int i = 0; i < 20000; ++i)
        texts.text(QPoint(i % 90, i % 80), QStringLiteral("Label text"), {6, 6, 6, 6, 6, 6, 6, 6, 6, 6});
    measure("20000 texts with spacing", texts.bytes(), 1);

    QList<QRect> scattered;
    for (int i = 0; i < 4096; ++i)
        scattered.append(QRect((i * 37) % 90, (i * 11) % 90, 2, 2));
    Emf clipped;
    clipped.clipRegion(scattered, 5).font(1, -12).select(1);
    for (int i = 0; i < 1000; ++i)
        clipped.text(QPoint(10, 10), QStringLiteral("A"), {}, 4, QRect(0, 0, 90, 90));
    measure("clipped texts in a 4096-rectangle clip", clipped.bytes(), 1);

    // Short records whose points run on over the records after them.
    Emf reread;
    for (int i = 0; i < 1000; ++i)
        reread.add(EMR_POLYLINE16, Le().rectl(0, 0, 0, 0).u32(25000));
    // A 100000-byte comment record at the end gives the polylines the block their points run into.
    reread.add(EMR_GDICOMMENT, Le().u32(100000).zeros(100000));
    measure("polylines re-reading one block", reread.bytes(), 1);

    Wmf palettes;
    // One record of type 0x00F7, repeated 200000 times with no data.
    for (int i = 0; i < 200000; ++i)
        palettes.add(0x00F7);
    measure("WMF of 200000 create records", palettes.bytes(), 1);

    const char* kinds[] = {"long lines", "short lines", "filled polygons", "small texts", "large texts"};
    for (int kind = 0; kind < 5; ++kind) {
        // The largest accepted count is found for each kind and then drawn at 2048 × 2048.
        const int count = mostAccepted(kind);
        measure(qPrintable(QStringLiteral("%1 %2 at 2048 px").arg(count).arg(QLatin1String(kinds[kind]))),
                drawing(kind, count), 1, 2048);
    }
    Emf lines;
    // Two 16-byte line records repeated 2,500,000 times give 5,000,000 records, passed as raw
    // bytes.
    lines.rawRecord(Le().u32(EMR_LINETO).u32(16).i32(3).i32(4).u32(EMR_LINETO).u32(16).i32(5).i32(4).bytes.repeated(2500000));
    measure("5000000 line records (refused)", lines.bytes(), 1, 2048);
    return 0;
}
