// The metafile player's record readers and bitmaps: rectangles, point
// lists and regions read through the bounds-checked Bytes, and device
// independent bitmaps decoded by Qt's BMP reader within pixel caps.

#include "document/MetafilePicture_p.h"

#include <QBuffer>
#include <QImageReader>

namespace marvolect::metafile {

namespace {

inline constexpr qint64 MaxRegionRects = 4096;
// One decoded bitmap.
inline constexpr qint64 MaxDibPixels = qint64(1) << 25;
// Compressed bitmaps may describe at most this many pixels per byte of bits.
inline constexpr qint64 CompressedPixelsPerByte = 1024;

// Whether the rectangles are in the banded order in which GDI stores
// regions: sorted top to bottom, each band's rectangles of the same height,
// left to right without overlap.
bool regionBanded(const QList<QRectF>& rects)
{
    for (qsizetype i = 1; i < rects.size(); ++i) {
        const QRectF& a = rects.at(i - 1);
        const QRectF& b = rects.at(i);
        const bool sameBand = b.top() == a.top() && b.bottom() == a.bottom() && b.left() >= a.right();
        if (!sameBand && b.top() < a.bottom())
            return false;
    }
    return true;
}

quint32 readLe32(const QByteArray& bytes, qint64 offset)
{
    if (offset < 0 || offset + 4 > bytes.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + offset;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 readLe16(const QByteArray& bytes, qint64 offset)
{
    if (offset < 0 || offset + 2 > bytes.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + offset;
    return quint16(p[0] | p[1] << 8);
}

void appendLe32(QByteArray& bytes, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// Whether the BMP reader may decode the in-memory BMP file: its pixel count is
// capped, and it must be backed by the bytes it came with, so that a few
// bytes cannot make the reader allocate a huge image.
bool dibWithinLimits(const QByteArray& file, qint64 bitsLength)
{
    const quint32 headerSize = readLe32(file, 14);
    qint64 width, height;
    int bitCount;
    quint32 compression = 0;
    if (headerSize == 12) {
        width = readLe16(file, 18);
        height = readLe16(file, 20);
        bitCount = readLe16(file, 24);
    } else {
        width = qint32(readLe32(file, 18));
        height = qint32(readLe32(file, 22));
        bitCount = readLe16(file, 28);
        compression = readLe32(file, 30);
    }
    height = height < 0 ? -height : height;
    if (width <= 0 || height == 0 || width > MaxDibPixels || height > MaxDibPixels)
        return false;
    const qint64 pixels = width * height;
    if (pixels > MaxDibPixels)
        return false;
    if (compression == 0 || compression == 3 || compression == 6) {
        const qint64 stride = (width * bitCount + 31) / 32 * 4;
        return bitCount > 0 && stride * height <= bitsLength;
    }
    return bitsLength > 0 && pixels <= bitsLength * CompressedPixelsPerByte;
}

} // namespace

QRectF rect32(const Bytes& b, qint64 offset)
{
    const double left = b.i32(offset), top = b.i32(offset + 4);
    const double right = b.i32(offset + 8), bottom = b.i32(offset + 12);
    return QRectF(left, top, right - left, bottom - top);
}

QRectF rect16(const Bytes& b, qint64 offset)
{
    const double bottom = b.i16(offset), right = b.i16(offset + 2);
    const double top = b.i16(offset + 4), left = b.i16(offset + 6);
    return QRectF(left, top, right - left, bottom - top);
}

QPolygonF pointList(const Bytes& b, qint64 offset, quint32 count, bool wide)
{
    const qint64 size = wide ? 8 : 4;
    QPolygonF points;
    if (!b.take(offset, size * qint64(count)))
        return points;
    points.reserve(count);
    for (qint64 i = 0, at = offset; i < count; ++i, at += size)
        points.append(wide ? QPointF(b.i32(at), b.i32(at + 4)) : QPointF(b.i16(at), b.i16(at + 2)));
    return points;
}

QPolygonF points32(const Bytes& b, qint64 offset, quint32 count)
{
    return pointList(b, offset, count, true);
}

QPolygonF points16(const Bytes& b, qint64 offset, quint32 count)
{
    return pointList(b, offset, count, false);
}

QPolygonF wmfPoints(const Bytes& b, qint64 offset, int count)
{
    if (count <= 0)
        return {};
    return points16(b, offset, quint32(count));
}

QPainterPath regionPath(const Bytes& b, qint64 offset, qint64 regionSize, bool& tooMany)
{
    const quint32 count = b.u32(offset + 8);
    if (regionSize < 32 || !b.take(offset + 32, 16 * qint64(count)))
        return {};
    if (count > MaxRegionRects) {
        tooMany = true;
        return {};
    }
    QList<QRectF> rects;
    rects.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        rects.append(rect32(b, offset + 32 + 16 * i).normalized());
    QPainterPath path;
    path.setFillRule(Qt::WindingFill); // overlapping rectangles unite
    for (const QRectF& r : rects)
        path.addRect(r);
    // Merging rectangles that overlap costs far more than merging banded
    // ones, so only banded regions (all that GDI writes) are merged into one
    // outline; others keep their rectangles, which cover the same area.
    return regionBanded(rects) ? path.simplified() : path;
}

QImage dibImage(QByteArrayView header, QByteArrayView bits)
{
    if (header.size() < 12)
        return {};
    QByteArray file;
    file.reserve(14 + header.size() + bits.size());
    file.append("BM", 2);
    appendLe32(file, quint32(14 + header.size() + bits.size()));
    appendLe32(file, 0);
    appendLe32(file, quint32(14 + header.size()));
    file.append(header.data(), header.size());
    if (!dibWithinLimits(file, bits.size()))
        return {};
    file.append(bits.data(), bits.size());
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    QImage image;
    if (!reader.read(&image))
        return {};
    // Pixels may index past a short colour table; they show black, the
    // colour Qt draws them in, and the table is complete when the image is
    // stored in the picture.
    const int colours = image.depth() <= 8 ? 1 << image.depth() : 0;
    if (image.colorCount() > 0 && image.colorCount() < colours) {
        QList<QRgb> table = image.colorTable();
        table.resize(colours, qRgb(0, 0, 0));
        image.setColorTable(table);
    }
    return image;
}

QImage packedDib(QByteArrayView dib)
{
    const qint64 total = dib.size();
    if (total < 40)
        return {};
    Bytes b{total, reinterpret_cast<const uchar*>(dib.data()), 0};
    const quint32 hdr = b.u32(0);
    if (hdr < 12 || hdr > total)
        return {};
    qint64 table = 0;
    if (hdr == 12) {
        const int bitCount = b.u16(10);
        table = bitCount <= 8 ? 3 * (qint64(1) << bitCount) : 0;
    } else {
        const quint32 clrUsed = hdr >= 40 ? b.u32(32) : 0;
        const quint32 compression = hdr >= 40 ? b.u32(16) : 0;
        const int bitCount = b.u16(14);
        qint64 entries = clrUsed;
        if (clrUsed == 0 && bitCount <= 8)
            entries = qint64(1) << bitCount;
        table = 4 * entries + (compression == 3 && hdr == 40 ? 12 : 0);
    }
    const qint64 headerPart = std::min(total, qint64(hdr) + table);
    return dibImage(dib.first(headerPart), dib.sliced(headerPart));
}

QString latin1(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.data(), bytes.size());
}

} // namespace marvolect::metafile
