// The metafile player: EMF and WMF records replayed onto a QPainter that
// records into a QPicture. Metafiles come from label files, that is from
// outside: every field is read through bounds-checked readers, sizes and
// offsets are computed in 64 bits, and the things whose cost can outgrow
// the file's size (saved states, region rectangles, clip operations, bitmap
// pixels, bytes read again by records pointing past their end) are capped.
// Reaching a cap ends the replay the way a malformed record does, keeping
// what was drawn so far.

#include "document/MetafilePicture.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImageReader>
#include <QList>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace marvolect {

namespace {

// Caps on work that a small metafile could otherwise make unbounded.
constexpr qsizetype MaxSavedStates = 1024;
constexpr qint64 MaxRegionRects = 4096;
// Path elements passed through clip operations in one replay (operands and
// results), which bounds the path-boolean work and the recorded clip paths.
constexpr qint64 ClipBudget = 1'000'000;
// One clip operation's operands (elements of both multiplied): the clipper's
// work grows with the crossings of the two outlines.
constexpr qint64 MaxClipOperandProduct = 4'000'000;
// The font is built at 16 times its output size; this keeps it an int and
// within what the font engines render.
constexpr double MaxFontPixelSize = 1 << 20;
// One decoded bitmap, and all bitmap pixels decoded or recorded in one replay.
constexpr qint64 MaxDibPixels = qint64(1) << 25;
constexpr qint64 PixelBudget = qint64(1) << 26;
// Compressed bitmaps may describe at most this many pixels per byte of bits.
constexpr qint64 CompressedPixelsPerByte = 1024;
// Bytes that the variable-length fields of one replay may take: a few times
// the metafile's size. Fields may point past their own record, so without
// a bound every record could take the same large block again.
constexpr qint64 ReadsPerByte = 4;
constexpr qint64 ReadSlack = qint64(1) << 20;

constexpr double DefaultPixelsPerMm = 3.7795275590551185; // 96 per inch

// ---------------------------------------------------------------------------
// Record readers

struct Bytes
{
    qint64 size = 0;
    const uchar* data = nullptr;
    qint64 base = 0;
    // The bytes the replay may still take for lists, texts and bitmaps;
    // none is counted without one.
    qint64* budget = nullptr;

    bool fits(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && base + offset <= size - length;
    }
    // Whether the length bytes at offset may be read as a list, a text or a
    // bitmap: they fit and the budget still holds them.
    bool take(qint64 offset, qint64 length) const
    {
        if (!fits(offset, length))
            return false;
        if (!budget)
            return true;
        *budget -= length;
        return *budget >= 0;
    }
    quint32 u32(qint64 offset) const
    {
        if (!fits(offset, 4))
            return 0;
        const uchar* p = data + base + offset;
        return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    }
    qint32 i32(qint64 offset) const { return qint32(u32(offset)); }
    quint16 u16(qint64 offset) const
    {
        if (!fits(offset, 2))
            return 0;
        const uchar* p = data + base + offset;
        return quint16(p[0] | p[1] << 8);
    }
    qint16 i16(qint64 offset) const { return qint16(u16(offset)); }
    quint8 u8(qint64 offset) const { return fits(offset, 1) ? data[base + offset] : 0; }
    QColor color(qint64 offset) const { return QColor(u8(offset), u8(offset + 1), u8(offset + 2)); }
    // The bytes at offset, empty unless they all lie within the metafile.
    QByteArrayView view(qint64 offset, qint64 length) const
    {
        if (!take(offset, length))
            return {};
        return QByteArrayView(reinterpret_cast<const char*>(data + base + offset), length);
    }
    float f32(qint64 offset) const
    {
        const quint32 bits = u32(offset);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return std::isfinite(value) ? value : 0.0f;
    }
};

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

// count points of two signed 32-bit (wide) or 16-bit coordinates; an empty
// list unless they all lie within the metafile.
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

// tooMany is set when the region has more rectangles than one may have.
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

// ---------------------------------------------------------------------------
// Player state

struct DcState
{
    int mapMode = 1;
    QPointF windowOrg{0, 0};
    QPointF viewportOrg{0, 0};
    QSizeF windowExt{1, 1};
    QSizeF viewportExt{1, 1};
    QTransform world;
    QPen pen{QBrush(Qt::black), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin};
    QBrush brush{Qt::white};
    double fontHeight = -12;
    int fontWeight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    double escapement = 0;
    QString fontFace = QStringLiteral("Arial");
    QColor textColor{Qt::black};
    QColor backgroundColor{Qt::white};
    Qt::FillRule fillRule = Qt::OddEvenFill;
    quint32 textAlign = 0;
    QPointF position{0, 0};
    bool clipping = false;
    QPainterPath clipPath;
    bool clockwise = false;
};

struct GdiObject
{
    int kind = 0; // 0 empty, 1 pen, 2 brush, 3 font, 4 placeholder
    QPen pen;
    QBrush brush{Qt::NoBrush};
    double height = -12;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    double escapement = 0;
    QString face = QStringLiteral("Arial");
};

QPen penFor(quint32 style, double width, const QColor& color, bool geometric)
{
    if ((style & 0xF) == 5)
        return QPen(Qt::NoPen);
    QPen pen(color);
    if (geometric && width > 0) {
        pen.setWidthF(width);
        pen.setCosmetic(false);
    } else {
        pen.setWidthF(1);
        pen.setCosmetic(true);
    }
    switch (style & 0xF) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    switch ((style >> 8) & 0xF) {
    case 1: pen.setCapStyle(Qt::SquareCap); break;
    case 2: pen.setCapStyle(Qt::FlatCap); break;
    default: pen.setCapStyle(Qt::RoundCap); break;
    }
    switch ((style >> 12) & 0xF) {
    case 1: pen.setJoinStyle(Qt::BevelJoin); break;
    case 2: pen.setJoinStyle(Qt::MiterJoin); break;
    default: pen.setJoinStyle(Qt::RoundJoin); break;
    }
    return pen;
}

QBrush brushFor(quint32 style, const QColor& color, quint32 hatch)
{
    static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                             Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    if (style == 1)
        return QBrush(Qt::NoBrush);
    if (style == 2)
        return QBrush(color, hatch <= 5 ? hatches[hatch] : Qt::SolidPattern);
    return QBrush(color);
}

GdiObject stockObject(quint32 index)
{
    GdiObject object;
    const auto brush = [&](const QBrush& b) {
        object.kind = 2;
        object.brush = b;
    };
    const auto pen = [&](const QPen& p) {
        object.kind = 1;
        object.pen = p;
    };
    const auto font = [&](const char* face) {
        object.kind = 3;
        object.face = QString::fromLatin1(face);
    };
    switch (index & 0x7FFFFFFF) {
    case 0: brush(QBrush(Qt::white)); break;
    case 1: brush(QBrush(QColor(192, 192, 192))); break;
    case 2: brush(QBrush(QColor(128, 128, 128))); break;
    case 3: brush(QBrush(QColor(64, 64, 64))); break;
    case 4: brush(QBrush(Qt::black)); break;
    case 5: brush(QBrush(Qt::NoBrush)); break;
    case 6: pen(penFor(0, 0, Qt::white, false)); break;
    case 7: pen(penFor(0, 0, Qt::black, false)); break;
    case 8: pen(QPen(Qt::NoPen)); break;
    case 10:
    case 11:
    case 16: font("Courier New"); break;
    case 12:
    case 13:
    case 14:
    case 17: font("Arial"); break;
    case 18: brush(QBrush(Qt::white)); break;
    case 19: pen(penFor(0, 0, Qt::black, false)); break;
    default: break;
    }
    return object;
}

// The extent scaled by xNum / xDenom and yNum / yDenom; unchanged when a
// denominator is 0.
void scaleExtent(QSizeF& ext, double xNum, double xDenom, double yNum, double yDenom)
{
    if (xDenom != 0 && yDenom != 0)
        ext = QSizeF(ext.width() * xNum / xDenom, ext.height() * yNum / yDenom);
}

bool isFinite(const QTransform& t)
{
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m13())
           && std::isfinite(t.m21()) && std::isfinite(t.m22()) && std::isfinite(t.m23())
           && std::isfinite(t.m31()) && std::isfinite(t.m32()) && std::isfinite(t.m33());
}

QRectF boundingOf(const QTransform& t, const QRectF& r)
{
    return t.mapRect(r.normalized());
}

int fontPixelSize(double size)
{
    if (!(size >= 1))
        return 1;
    return int(std::min(std::round(size), MaxFontPixelSize));
}

QFont::Weight fontWeightFor(int weight)
{
    if (weight < 1)
        return QFont::Normal;
    if (weight < 100)
        return QFont::Thin;
    if (weight > 900)
        return QFont::Black;
    return QFont::Weight(weight);
}

class Player
{
public:
    Player(QPainter* painter, double unitsPerMm) : painter(painter), unitsPerMm(unitsPerMm) {}

    DcState state;
    int unsupported = 0;
    QPainter* painter;
    double unitsPerMm;
    QList<DcState> saved;
    QPainterPath path;
    bool pathOpen = false;
    // Set when a cap is reached: the record loop ends as on a malformed record.
    bool stopped = false;
    qint64 clipBudget = ClipBudget;
    qint64 pixelBudget = PixelBudget;
    qint64 readBudget = 0;

    // The metafile as the records read it: its lists, texts and bitmaps
    // count against the read budget.
    Bytes budgeted(Bytes file)
    {
        readBudget = ReadsPerByte * file.size + ReadSlack;
        file.budget = &readBudget;
        return file;
    }
    bool exhausted() const { return stopped || readBudget < 0; }

    QTransform mapping() const
    {
        const double u = unitsPerMm;
        double sx = 1, sy = 1;
        switch (state.mapMode) {
        case 2: sx = 0.1 * u; sy = -0.1 * u; break;
        case 3: sx = 0.01 * u; sy = -0.01 * u; break;
        case 4: sx = 0.254 * u; sy = -0.254 * u; break;
        case 5: sx = 0.0254 * u; sy = -0.0254 * u; break;
        case 6: sx = 0.017638888888888888 * u; sy = -0.017638888888888888 * u; break;
        case 7:
        case 8:
            sx = state.windowExt.width() != 0 ? state.viewportExt.width() / state.windowExt.width() : 1;
            sy = state.windowExt.height() != 0 ? state.viewportExt.height() / state.windowExt.height() : 1;
            if (state.mapMode == 7) {
                const double m = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            break;
        default: break;
        }
        return QTransform(sx, 0, 0, sy, state.viewportOrg.x() - state.windowOrg.x() * sx,
                          state.viewportOrg.y() - state.windowOrg.y() * sy);
    }

    QTransform transform() const { return state.world * mapping(); }

    // Sets the painter up for one drawing operation; false when the mapping
    // has overflowed, in which case nothing is drawn.
    bool apply(bool fill)
    {
        const QTransform t = transform();
        if (!isFinite(t))
            return false;
        painter->setTransform(t);
        painter->setPen(state.pen);
        if (fill) {
            if (!useBrush(state.brush))
                return false;
        } else {
            painter->setBrush(Qt::NoBrush);
        }
        return true;
    }

    // A texture brush is written into the picture (with its image) each time
    // it becomes the painter's brush, so those pixels count.
    bool useBrush(const QBrush& brush)
    {
        if (brush.style() == Qt::TexturePattern && !(painter->brush() == brush)) {
            const QImage texture = brush.textureImage();
            if (!chargePixels(qint64(texture.width()) * texture.height()))
                return false;
        }
        painter->setBrush(brush);
        return true;
    }

    bool chargePixels(qint64 pixels)
    {
        pixelBudget -= pixels;
        if (pixelBudget < 0)
            stopped = true;
        return !stopped;
    }

    // Decodes a DIB within the replay's pixel budget.
    QImage decode(QByteArrayView header, QByteArrayView bits)
    {
        QImage image = dibImage(header, bits);
        if (!image.isNull() && !chargePixels(qint64(image.width()) * image.height()))
            return {};
        return image;
    }
    QImage decodePacked(QByteArrayView dib)
    {
        QImage image = packedDib(dib);
        if (!image.isNull() && !chargePixels(qint64(image.width()) * image.height()))
            return {};
        return image;
    }

    void select(const GdiObject& object)
    {
        switch (object.kind) {
        case 1: state.pen = object.pen; break;
        case 2: state.brush = object.brush; break;
        case 3:
            state.fontHeight = object.height;
            state.fontWeight = object.weight;
            state.italic = object.italic;
            state.underline = object.underline;
            state.strikeOut = object.strikeOut;
            state.escapement = object.escapement;
            state.fontFace = object.face;
            break;
        default: break;
        }
    }

    void save()
    {
        if (saved.size() >= MaxSavedStates) {
            stopped = true;
            return;
        }
        saved.append(state);
    }

    void restore(qint64 index)
    {
        const qint64 n = saved.size();
        qint64 target;
        if (index > 0) {
            if (index - 1 >= n)
                return;
            target = index - 1;
        } else if (index < 0) {
            if (n + index < 0)
                return;
            target = n + index;
        } else {
            return;
        }
        state = saved.at(target);
        saved.resize(target);
        painter->resetTransform();
        if (state.clipping) {
            if (!chargeClip(state.clipPath.elementCount()))
                return;
            painter->setClipPath(state.clipPath, Qt::ReplaceClip);
        } else {
            painter->setClipping(false);
        }
    }

    bool chargeClip(qint64 elements)
    {
        clipBudget -= elements;
        if (clipBudget < 0)
            stopped = true;
        return !stopped;
    }

    void setClip(const QPainterPath& clip)
    {
        if (!chargeClip(clip.elementCount()))
            return;
        state.clipPath = clip;
        state.clipping = true;
        painter->resetTransform();
        painter->setClipPath(clip, Qt::ReplaceClip);
    }

    // Whether a boolean operation on these two paths stays within the caps.
    bool mayCombine(const QPainterPath& a, const QPainterPath& b)
    {
        const qint64 ea = a.elementCount(), eb = b.elementCount();
        if (ea * eb > MaxClipOperandProduct || !chargeClip(ea + eb)) {
            stopped = true;
            return false;
        }
        return true;
    }

    static QPainterPath outside()
    {
        QPainterPath all;
        all.addRect(QRectF(-1000000, -1000000, 2000000, 2000000));
        return all;
    }

    // The rectangle in output coordinates; false when the mapping has
    // overflowed, in which case the clip stays as it is.
    bool mappedRect(const QRectF& r, QPainterPath& p) const
    {
        const QTransform t = transform();
        if (!isFinite(t))
            return false;
        p.addRect(r.normalized());
        p = t.map(p);
        return true;
    }

    void intersectClipRect(const QRectF& r)
    {
        QPainterPath p;
        if (!mappedRect(r, p))
            return;
        if (!state.clipping) {
            setClip(p);
        } else if (mayCombine(state.clipPath, p)) {
            setClip(state.clipPath.intersected(p));
        }
    }

    void excludeClipRect(const QRectF& r)
    {
        QPainterPath p;
        if (!mappedRect(r, p))
            return;
        const QPainterPath from = state.clipping ? state.clipPath : outside();
        if (mayCombine(from, p))
            setClip(from.subtracted(p));
    }

    void combineClip(const QPainterPath& p, qint64 mode)
    {
        if (!state.clipping) {
            if (mode == 4) {
                const QPainterPath all = outside();
                if (mayCombine(all, p))
                    setClip(all.subtracted(p));
            } else {
                setClip(p);
            }
            return;
        }
        const QPainterPath& c = state.clipPath;
        switch (mode) {
        case 1:
            if (mayCombine(c, p))
                setClip(c.intersected(p));
            break;
        case 2:
            if (mayCombine(c, p))
                setClip(c.united(p));
            break;
        case 3:
            if (mayCombine(c, p) && mayCombine(c, p)) {
                const QPainterPath u = c.united(p);
                const QPainterPath i = c.intersected(p);
                if (mayCombine(u, i))
                    setClip(u.subtracted(i));
            }
            break;
        case 4:
            if (mayCombine(c, p))
                setClip(c.subtracted(p));
            break;
        case 5: setClip(p); break;
        default: setClip(QPainterPath()); break;
        }
    }

    void removeClip()
    {
        state.clipping = false;
        state.clipPath = QPainterPath();
        painter->resetTransform();
        painter->setClipping(false);
    }

    // --- drawing operations -------------------------------------------------

    void paintFilled(QPainterPath shape)
    {
        shape.setFillRule(state.fillRule);
        if (apply(true))
            painter->drawPath(shape);
    }

    void paintOutlined(const QPainterPath& shape)
    {
        if (apply(false))
            painter->drawPath(shape);
    }

    void closedShape(const QPainterPath& shape)
    {
        if (pathOpen)
            path.addPath(shape);
        else
            paintFilled(shape);
    }

    void polygon(const QPolygonF& points)
    {
        if (points.size() < 2)
            return;
        QPainterPath shape;
        shape.addPolygon(points);
        shape.closeSubpath();
        closedShape(shape);
    }

    void polyPolygon(const QList<QPolygonF>& polygons)
    {
        QPainterPath shape;
        for (const QPolygonF& points : polygons) {
            if (points.size() < 2)
                continue;
            shape.addPolygon(points);
            shape.closeSubpath();
        }
        closedShape(shape);
    }

    void rectangle(const QRectF& box)
    {
        QPainterPath shape;
        shape.addRect(box.normalized());
        closedShape(shape);
    }

    void ellipse(const QRectF& box)
    {
        QPainterPath shape;
        shape.addEllipse(box.normalized());
        closedShape(shape);
    }

    void roundRect(const QRectF& box, const QSizeF& corner)
    {
        QPainterPath shape;
        shape.addRoundedRect(box.normalized(), std::abs(corner.width()) / 2, std::abs(corner.height()) / 2,
                             Qt::AbsoluteSize);
        closedShape(shape);
    }

    void polyline(const QPolygonF& points)
    {
        if (points.size() < 2)
            return;
        if (pathOpen) {
            path.moveTo(points.first());
            for (qsizetype i = 1; i < points.size(); ++i)
                path.lineTo(points.at(i));
            return;
        }
        QPainterPath line;
        line.addPolygon(points);
        paintOutlined(line);
    }

    void lineTo(const QPointF& q)
    {
        if (pathOpen) {
            if (path.elementCount() == 0)
                path.moveTo(state.position);
            path.lineTo(q);
        } else {
            QPainterPath line(state.position);
            line.lineTo(q);
            paintOutlined(line);
        }
        state.position = q;
    }

    void polyBezier(const QPolygonF& points, bool to)
    {
        if (!to && points.isEmpty())
            return;
        QPainterPath curve;
        qsizetype i;
        if (to) {
            curve.moveTo(state.position);
            i = 0;
        } else {
            curve.moveTo(points.first());
            i = 1;
        }
        for (; i + 2 < points.size(); i += 3)
            curve.cubicTo(points.at(i), points.at(i + 1), points.at(i + 2));
        if (!points.isEmpty())
            state.position = points.last();
        if (pathOpen) {
            if (to && path.elementCount() > 0)
                path.connectPath(curve);
            else
                path.addPath(curve);
        } else {
            paintOutlined(curve);
        }
    }

    void arc(const QRectF& rawBox, const QPointF& start, const QPointF& end, int kind)
    {
        const QRectF box = rawBox.normalized();
        if (box.width() <= 0 || box.height() <= 0)
            return;
        const QPointF c = box.center();
        const double rx = box.width() / 2, ry = box.height() / 2;
        const auto angle = [&](const QPointF& q) {
            return std::atan2(-(q.y() - c.y()) / ry, (q.x() - c.x()) / rx) * 180.0 / M_PI;
        };
        const double a1 = angle(start);
        double sweep = angle(end) - a1;
        const bool neg = transform().determinant() < 0;
        if (neg == state.clockwise) {
            while (sweep <= 0)
                sweep += 360;
        } else {
            while (sweep >= 0)
                sweep -= 360;
        }
        QPainterPath shape;
        if (kind == 2) {
            shape.moveTo(c);
            shape.arcTo(box, a1, sweep);
            shape.closeSubpath();
        } else {
            shape.arcMoveTo(box, a1);
            shape.arcTo(box, a1, sweep);
            if (kind == 1)
                shape.closeSubpath();
        }
        if (pathOpen)
            path.addPath(shape);
        else if (kind == 0)
            paintOutlined(shape);
        else
            paintFilled(shape);
    }

    void strokeAndFill(bool fill, bool stroke)
    {
        path.setFillRule(state.fillRule);
        const QTransform t = transform();
        if (isFinite(t)) {
            painter->setTransform(t);
            painter->setPen(stroke ? state.pen : QPen(Qt::NoPen));
            bool draw = true;
            if (fill)
                draw = useBrush(state.brush);
            else
                painter->setBrush(Qt::NoBrush);
            if (draw)
                painter->drawPath(path);
        }
        path = QPainterPath();
    }

    // Fills a rectangle given in logical units, in output space, as the
    // block transfers without a bitmap do.
    void fillDestination(const QRectF& destination, const QBrush& brush)
    {
        const QTransform t = transform();
        if (!isFinite(t))
            return;
        const QRectF mapped = boundingOf(t, destination);
        painter->resetTransform();
        if (brush.style() == Qt::TexturePattern
            && !chargePixels(qint64(brush.textureImage().width()) * brush.textureImage().height()))
            return;
        painter->fillRect(mapped, brush);
    }

    void fillRegion(const QPainterPath& region, const QBrush& brush)
    {
        painter->resetTransform();
        if (brush.style() == Qt::TexturePattern
            && !chargePixels(qint64(brush.textureImage().width()) * brush.textureImage().height()))
            return;
        painter->fillPath(region, brush);
    }

    void text(const QPointF& reference, const QString& text, const QList<double>& dx, quint32 options,
              const QRectF& rect)
    {
        if (text.isEmpty())
            return;
        const QTransform t = transform();
        if (!isFinite(t))
            return;
        const QPointF p = t.map(reference);
        const double sy = std::hypot(t.m12(), t.m22());
        const double sx = std::hypot(t.m11(), t.m21());
        double h = std::abs(state.fontHeight) * sy;
        if (h < 0.01)
            h = 12 * sy;
        QFont font(state.fontFace);
        font.setPixelSize(fontPixelSize(h * 16));
        font.setWeight(fontWeightFor(state.fontWeight));
        font.setItalic(state.italic);
        font.setUnderline(state.underline);
        font.setStrikeOut(state.strikeOut);
        if (state.fontHeight > 0) {
            const QFontMetricsF cell(font);
            const double a = cell.ascent() + cell.descent();
            if (a > 0)
                font.setPixelSize(fontPixelSize(h * 16 * (h * 16) / a));
        }
        const QFontMetricsF metrics(font);
        double w;
        if (!dx.isEmpty()) {
            double sum = 0;
            for (double d : dx)
                sum += d;
            w = sum * sx;
        } else {
            w = metrics.horizontalAdvance(text) / 16;
        }
        double x0 = 0;
        if ((state.textAlign & 6) == 6)
            x0 = -w / 2;
        else if (state.textAlign & 2)
            x0 = -w;
        double y0;
        if ((state.textAlign & 24) == 24)
            y0 = 0;
        else if (state.textAlign & 8)
            y0 = -metrics.descent() / 16;
        else
            y0 = metrics.ascent() / 16;

        const bool hasRect = rect.width() > 0 && rect.height() > 0;
        const bool clipped = hasRect && (options & 4);
        // Restoring the painter after a clipped text records the whole clip
        // in the picture once more.
        if (clipped && !chargeClip(5 + (state.clipping ? state.clipPath.elementCount() : 0)))
            return;
        painter->save();
        painter->resetTransform();
        if (hasRect && (options & 2))
            painter->fillRect(t.mapRect(rect), state.backgroundColor);
        if (clipped)
            painter->setClipRect(t.mapRect(rect), Qt::IntersectClip);
        painter->translate(p);
        painter->rotate(-state.escapement);
        painter->translate(x0, y0);
        painter->scale(1.0 / 16, 1.0 / 16);
        painter->setFont(font);
        painter->setPen(QPen(state.textColor));
        if (dx.size() == text.size()) {
            double advance = 0;
            for (qsizetype i = 0; i < text.size(); ++i) {
                painter->drawText(QPointF(16 * sx * advance, 0), QString(text.at(i)));
                advance += dx.at(i);
            }
        } else {
            painter->drawText(QPointF(0, 0), text);
        }
        painter->restore();
        if (state.textAlign & 1)
            state.position = t.inverted().map(QPointF(p.x() + w, p.y()));
    }

    void image(const QImage& img, const QRectF& destination, const QRectF& source, quint32 rop)
    {
        if (img.isNull())
            return;
        const QTransform t = transform();
        if (!isFinite(t))
            return;
        painter->setTransform(t);
        painter->save();
        if (rop == 0x008800C6)
            painter->setCompositionMode(QPainter::CompositionMode_Multiply);
        // A negative extent mirrors the bitmap into the normalised rectangle.
        const QRectF target = destination.normalized();
        if (destination.width() < 0 || destination.height() < 0) {
            const double mx = destination.width() < 0 ? -1 : 1;
            const double my = destination.height() < 0 ? -1 : 1;
            const QPointF centre = target.center();
            painter->translate(centre);
            painter->scale(mx, my);
            painter->translate(-centre);
        }
        const QRectF part = source.width() > 0 && source.height() > 0 ? source : QRectF(img.rect());
        painter->drawImage(target, img, part);
        painter->restore();
    }
};

// Starts the painter for a replay onto the picture.
void beginPicture(QPainter& painter, QPicture& picture)
{
    painter.begin(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                           | QPainter::SmoothPixmapTransform);
}

QString latin1(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.data(), bytes.size());
}

// ---------------------------------------------------------------------------
// EMF

constexpr quint32 EmfSignature = 0x464D4520;
constexpr quint32 SrcCopy = 0x00CC0020;
constexpr quint32 Blackness = 0x00000042;
constexpr quint32 Whiteness = 0x00FF0062;

QBrush blitBrush(const QBrush& current, quint32 rop)
{
    if (rop == Blackness)
        return QBrush(Qt::black);
    if (rop == Whiteness)
        return QBrush(Qt::white);
    return current;
}

class EmfReplay
{
public:
    EmfReplay(Player& player, const Bytes& file) : p(player), file(file) {}

    Player& p;
    Bytes file;
    QMap<quint32, GdiObject> objects;

    // The bytes at offset and length from the record's start, empty when
    // they do not all lie within the metafile.
    QByteArrayView part(const Bytes& r, quint32 offset, quint32 length) const
    {
        return r.view(offset, length);
    }

    QList<QPolygonF> polygonList(const Bytes& r, bool wide) const
    {
        QList<QPolygonF> polygons;
        const quint32 count = r.u32(24);
        const quint32 total = r.u32(28);
        if (!r.take(32, 4 * qint64(count)))
            return polygons;
        qint64 offset = 32 + 4 * qint64(count);
        qint64 sum = 0;
        for (qint64 j = 0; j < count; ++j) {
            const quint32 n = r.u32(32 + 4 * j);
            sum += n;
            if (sum > total)
                break;
            polygons.append(pointList(r, offset, n, wide));
            offset += (wide ? 8 : 4) * qint64(n);
        }
        return polygons;
    }

    void blit(const Bytes& r, quint32 type)
    {
        const QRectF destination(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
        const quint32 rop = type == 114 ? SrcCopy : r.u32(40);
        const quint32 cbBmi = r.u32(88);
        if (cbBmi == 0) {
            if (rop == 0x00AA0029)
                return;
            p.fillDestination(destination, blitBrush(p.state.brush, rop));
            return;
        }
        const QImage image = p.decode(part(r, r.u32(84), cbBmi), part(r, r.u32(92), r.u32(96)));
        QRectF source(r.i32(44), r.i32(48), destination.width(), destination.height());
        if (type != 76)
            source.setSize(QSizeF(r.i32(100), r.i32(104)));
        p.image(image, destination, source, rop);
    }

    void textOut(const Bytes& r, bool wide)
    {
        const QPointF reference(r.i32(36), r.i32(40));
        const quint32 count = r.u32(44);
        const quint32 offString = r.u32(48);
        const quint32 options = r.u32(52);
        const QRectF rect = rect32(r, 56);
        const quint32 offDx = r.u32(72);
        QString text;
        if (wide) {
            const QByteArrayView units = r.view(offString, 2 * qint64(count));
            if (!units.isEmpty()) {
                text.resize(count);
                for (qint64 i = 0; i < count; ++i)
                    text[i] = QChar(r.u16(offString + 2 * i));
            }
        } else {
            text = latin1(r.view(offString, count));
        }
        QList<double> spacing;
        if (offDx != 0 && r.fits(offDx, 4 * qint64(count))) {
            const qint64 stride = (options & 0x2000) ? 8 : 4;
            if (r.take(offDx, stride * qint64(count))) {
                spacing.reserve(count);
                for (qint64 i = 0; i < count; ++i)
                    spacing.append(r.i32(offDx + stride * i));
            }
        }
        p.text(reference, text, spacing, options, rect);
    }

    GdiObject font(const Bytes& r) const
    {
        GdiObject object;
        object.kind = 3;
        object.height = r.i32(12);
        object.escapement = r.i32(20) / 10.0;
        object.weight = r.i32(28);
        object.italic = r.u8(32) != 0;
        object.underline = r.u8(33) != 0;
        object.strikeOut = r.u8(34) != 0;
        if (r.fits(0, 104)) {
            QString face;
            for (int i = 0; i < 32; ++i) {
                const quint16 unit = r.u16(40 + 2 * i);
                if (unit == 0)
                    break;
                face.append(QChar(unit));
            }
            if (!face.trimmed().isEmpty())
                object.face = face;
        }
        return object;
    }

    // Handles one record; false for EMR_EOF.
    bool record(const Bytes& r, quint32 type)
    {
        DcState& s = p.state;
        switch (type) {
        case 1: case 13: case 15: case 16: case 18: case 20: case 21: case 23: case 26: case 28:
        case 48: case 50: case 51: case 52: case 58: case 65: case 66: case 70: case 98: case 115:
        case 119: case 120:
            break;
        case 14: return false;
        case 9: s.windowExt = QSizeF(r.i32(8), r.i32(12)); break;
        case 10: s.windowOrg = QPointF(r.i32(8), r.i32(12)); break;
        case 11: s.viewportExt = QSizeF(r.i32(8), r.i32(12)); break;
        case 12: s.viewportOrg = QPointF(r.i32(8), r.i32(12)); break;
        case 17: s.mapMode = r.i32(8); break;
        case 19: s.fillRule = r.u32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
        case 22: s.textAlign = r.u32(8); break;
        case 24: s.textColor = r.color(8); break;
        case 25: s.backgroundColor = r.color(8); break;
        case 27:
            s.position = QPointF(r.i32(8), r.i32(12));
            if (p.pathOpen)
                p.path.moveTo(s.position);
            break;
        case 31:
        case 32:
            scaleExtent(type == 31 ? s.viewportExt : s.windowExt, r.i32(8), r.i32(12), r.i32(16), r.i32(20));
            break;
        case 33: p.save(); break;
        case 34: p.restore(r.i32(8)); break;
        case 35: s.world = xform(r, 8); break;
        case 36:
            switch (r.u32(32)) {
            case 1: s.world = QTransform(); break;
            case 2: s.world = xform(r, 8) * s.world; break;
            case 3: s.world = s.world * xform(r, 8); break;
            case 4: s.world = xform(r, 8); break;
            default: break;
            }
            break;
        case 57: s.clockwise = r.u32(8) == 2; break;

        case 37: {
            const quint32 index = r.u32(8);
            if (index & 0x80000000u)
                p.select(stockObject(index));
            else if (const auto it = objects.constFind(index); it != objects.constEnd())
                p.select(it.value());
            break;
        }
        case 38: {
            GdiObject pen;
            pen.kind = 1;
            const qint32 width = r.i32(16);
            pen.pen = penFor(r.u32(12), width, r.color(24), width > 1);
            objects.insert(r.u32(8), pen);
            break;
        }
        case 39: {
            GdiObject brush;
            brush.kind = 2;
            brush.brush = brushFor(r.u32(12), r.color(16), r.u32(20));
            objects.insert(r.u32(8), brush);
            break;
        }
        case 40: objects.remove(r.u32(8)); break;
        case 49: {
            GdiObject placeholder;
            placeholder.kind = 4;
            objects.insert(r.u32(8), placeholder);
            break;
        }
        case 82: objects.insert(r.u32(8), font(r)); break;
        case 93:
        case 94: {
            GdiObject brush;
            brush.kind = 2;
            const QImage image = p.decode(part(r, r.u32(16), r.u32(20)), part(r, r.u32(24), r.u32(28)));
            brush.brush = image.isNull() ? QBrush(Qt::gray) : QBrush(image);
            objects.insert(r.u32(8), brush);
            break;
        }
        case 95: {
            GdiObject pen;
            pen.kind = 1;
            const quint32 style = r.u32(28);
            if (r.u32(36) == 1)
                pen.pen = QPen(Qt::NoPen);
            else
                pen.pen = penFor(style, r.u32(32), r.color(40), (style & 0x10000) != 0);
            objects.insert(r.u32(8), pen);
            break;
        }

        case 2: p.polyBezier(points32(r, 28, r.u32(24)), false); break;
        case 85: p.polyBezier(points16(r, 28, r.u32(24)), false); break;
        case 3: p.polygon(points32(r, 28, r.u32(24))); break;
        case 86: p.polygon(points16(r, 28, r.u32(24))); break;
        case 4: p.polyline(points32(r, 28, r.u32(24))); break;
        case 87: p.polyline(points16(r, 28, r.u32(24))); break;
        case 5: p.polyBezier(points32(r, 28, r.u32(24)), true); break;
        case 88: p.polyBezier(points16(r, 28, r.u32(24)), true); break;
        case 6:
        case 89: {
            const QPolygonF points = pointList(r, 28, r.u32(24), type == 6);
            for (const QPointF& point : points)
                p.lineTo(point);
            break;
        }
        case 7:
        case 90:
            for (const QPolygonF& polygon : polygonList(r, type == 7))
                p.polyline(polygon);
            break;
        case 8:
        case 91:
            if (r.fits(32, 4 * qint64(r.u32(24))))
                p.polyPolygon(polygonList(r, type == 8));
            break;
        case 42: p.ellipse(rect32(r, 8)); break;
        case 43: p.rectangle(rect32(r, 8)); break;
        case 44: p.roundRect(rect32(r, 8), QSizeF(r.i32(24), r.i32(28))); break;
        case 45:
        case 46:
        case 47:
            p.arc(rect32(r, 8), QPointF(r.i32(24), r.i32(28)), QPointF(r.i32(32), r.i32(36)), int(type - 45));
            break;
        case 55: {
            const QPointF start(r.i32(24), r.i32(28)), end(r.i32(32), r.i32(36));
            p.lineTo(start);
            p.arc(rect32(r, 8), start, end, 0);
            s.position = end;
            if (p.pathOpen)
                p.path.moveTo(end);
            break;
        }
        case 54: p.lineTo(QPointF(r.i32(8), r.i32(12))); break;

        case 59:
            p.pathOpen = true;
            p.path = QPainterPath();
            break;
        case 60: p.pathOpen = false; break;
        case 61:
            if (p.pathOpen)
                p.path.closeSubpath();
            break;
        case 62: p.strokeAndFill(true, false); break;
        case 63: p.strokeAndFill(true, true); break;
        case 64: p.strokeAndFill(false, true); break;
        case 67: {
            const QTransform t = p.transform();
            if (isFinite(t))
                p.combineClip(t.map(p.path), r.u32(8));
            p.path = QPainterPath();
            break;
        }
        case 68:
            p.pathOpen = false;
            p.path = QPainterPath();
            break;
        case 29: p.excludeClipRect(rect32(r, 8)); break;
        case 30: p.intersectClipRect(rect32(r, 8)); break;
        case 75: {
            const quint32 size = r.u32(8), mode = r.u32(12);
            if (size == 0 && mode == 5) {
                p.removeClip();
                break;
            }
            const QPainterPath region = regionPath(r, 16, size, p.stopped);
            if (!p.exhausted())
                p.combineClip(region, mode);
            break;
        }
        case 71: {
            const quint32 index = r.u32(28);
            GdiObject object = (index & 0x80000000u) ? stockObject(index) : objects.value(index);
            if (object.kind != 2)
                break;
            const QPainterPath region = regionPath(r, 32, r.u32(24), p.stopped);
            if (!p.exhausted())
                p.fillRegion(region, object.brush);
            break;
        }

        case 83: textOut(r, false); break;
        case 84: textOut(r, true); break;

        case 76:
        case 77:
        case 114: blit(r, type); break;
        case 80: {
            const QImage image = p.decode(part(r, r.u32(48), r.u32(52)), part(r, r.u32(56), r.u32(60)));
            p.image(image, QRectF(r.i32(24), r.i32(28), r.i32(40), r.i32(44)), QRectF(), SrcCopy);
            break;
        }
        case 81: {
            const QImage image = p.decode(part(r, r.u32(48), r.u32(52)), part(r, r.u32(56), r.u32(60)));
            if (image.isNull())
                break;
            const double xSrc = r.i32(32), ySrc = r.i32(36), cxSrc = r.i32(40), cySrc = r.i32(44);
            const QRectF source(xSrc, image.height() - (ySrc + cySrc), cxSrc, cySrc);
            p.image(image, QRectF(r.i32(24), r.i32(28), r.i32(72), r.i32(76)), source, r.u32(68));
            break;
        }

        default: ++p.unsupported; break;
        }
        return true;
    }

    static QTransform xform(const Bytes& r, qint64 offset)
    {
        return QTransform(r.f32(offset), r.f32(offset + 4), r.f32(offset + 8), r.f32(offset + 12),
                          r.f32(offset + 16), r.f32(offset + 20));
    }

    void run()
    {
        qint64 o = 0;
        while (file.size - o >= 8) {
            Bytes r = file;
            r.base = o;
            const quint32 type = r.u32(0);
            const qint64 size = r.u32(4);
            if (size < 8 || size % 4 != 0 || size > file.size - o)
                break;
            if (!record(r, type) || p.exhausted())
                break;
            o += size;
        }
    }
};

std::optional<MetafilePicture> readEmf(QByteArrayView bytes)
{
    const Bytes file{bytes.size(), reinterpret_cast<const uchar*>(bytes.data()), 0};
    if (bytes.size() < 44 || file.u32(0) != 1 || file.u32(40) != EmfSignature)
        return std::nullopt;
    const QRectF headerBounds = rect32(file, 8);
    const QRectF frame = rect32(file, 24);
    const qint32 deviceX = file.i32(72), deviceY = file.i32(76);
    const qint32 mmX = file.i32(80), mmY = file.i32(84);
    const double px = deviceX > 0 && mmX > 0 ? double(deviceX) / mmX : DefaultPixelsPerMm;
    const double py = deviceY > 0 && mmY > 0 ? double(deviceY) / mmY : DefaultPixelsPerMm;

    MetafilePicture result;
    {
        QPainter painter;
        beginPicture(painter, result.picture);
        Player player(&painter, px);
        EmfReplay replay(player, player.budgeted(file));
        replay.run();
        painter.end();
        result.unsupported = player.unsupported;
    }
    if (frame.width() > 0 && frame.height() > 0) {
        const QPointF a(frame.left() / 100 * px, frame.top() / 100 * py);
        const QPointF b((frame.left() + frame.width()) / 100 * px, (frame.top() + frame.height()) / 100 * py);
        result.bounds = QRectF(a, b).normalized();
        result.widthMm = std::abs(frame.width() / 100);
        result.heightMm = std::abs(frame.height() / 100);
    } else {
        const QRectF n = headerBounds.normalized();
        result.bounds = QRectF(n.x(), n.y(), n.width() + 1, n.height() + 1);
        result.widthMm = (n.width() + 1) / px;
        result.heightMm = (n.height() + 1) / py;
    }
    if (!(result.bounds.width() > 0 && result.bounds.height() > 0))
        return std::nullopt;
    return result;
}

// ---------------------------------------------------------------------------
// WMF

constexpr quint32 PlaceableKey = 0x9AC6CDD7;

// Calls handle(record, function, size in bytes) for each record from first
// on, until a malformed record header or until handle returns false.
template <typename Handle>
void walkWmf(const Bytes& file, qint64 first, Handle handle)
{
    qint64 o = first;
    while (file.size - o >= 6) {
        Bytes r = file;
        r.base = o;
        const qint64 words = r.u32(0);
        const quint16 function = r.u16(4);
        if (words < 3 || 2 * words > file.size - o || !handle(r, function, 2 * words))
            break;
        o += 2 * words;
    }
}

class WmfReplay
{
public:
    WmfReplay(Player& player, const Bytes& file) : p(player), file(file) {}

    Player& p;
    Bytes file;
    QList<GdiObject> objects;
    // The indexes of the empty slots, so that a create record finds the
    // first one without walking a table that may have grown huge.
    std::set<qsizetype> freeSlots;

    void create(const GdiObject& object)
    {
        if (freeSlots.empty()) {
            objects.append(object);
            return;
        }
        objects[*freeSlots.begin()] = object;
        freeSlots.erase(freeSlots.begin());
    }

    // The record from offset to its end, empty when offset is not inside it.
    static QByteArrayView tail(const Bytes& r, qint64 offset, qint64 recordBytes)
    {
        if (offset >= recordBytes)
            return {};
        return r.view(offset, recordBytes - offset);
    }

    void block(const Bytes& r, quint16 function, qint64 recordBytes)
    {
        const quint32 rop = r.u32(6);
        QRectF destination, source;
        QImage image;
        switch (function) {
        case 0x061D:
            destination = QRectF(r.i16(16), r.i16(14), r.i16(12), r.i16(10));
            break;
        case 0x0940:
            if (recordBytes == 24) {
                source = QRectF(r.i16(14), r.i16(12), r.i16(18), r.i16(16));
                destination = QRectF(r.i16(22), r.i16(20), r.i16(18), r.i16(16));
                image = p.decodePacked(tail(r, 24, recordBytes));
            } else {
                source = QRectF(r.i16(12), r.i16(10), r.i16(16), r.i16(14));
                destination = QRectF(r.i16(20), r.i16(18), r.i16(16), r.i16(14));
                image = p.decodePacked(tail(r, 22, recordBytes));
            }
            break;
        case 0x0B41:
            source = QRectF(r.i16(16), r.i16(14), r.i16(12), r.i16(10));
            destination = QRectF(r.i16(24), r.i16(22), r.i16(20), r.i16(18));
            image = p.decodePacked(tail(r, 26, recordBytes));
            break;
        case 0x0F43: {
            image = p.decodePacked(tail(r, 28, recordBytes));
            const double srcHeight = r.i16(12), srcWidth = r.i16(14), ySrc = r.i16(16), xSrc = r.i16(18);
            source = QRectF(xSrc, image.height() - (ySrc + srcHeight), srcWidth, srcHeight);
            destination = QRectF(r.i16(26), r.i16(24), r.i16(22), r.i16(20));
            break;
        }
        default: break;
        }
        if (p.exhausted())
            return;
        if (!image.isNull())
            p.image(image, destination, source, rop);
        else
            p.fillDestination(destination, blitBrush(p.state.brush, rop));
    }

    void extTextOut(const Bytes& r, qint64 recordBytes)
    {
        const QPointF reference(r.i16(8), r.i16(6));
        const qint64 count = r.i16(10);
        const quint32 options = r.u16(12);
        QRectF rect;
        qint64 start = 14;
        if (options & 6) {
            const double left = r.i16(14), top = r.i16(16), right = r.i16(18), bottom = r.i16(20);
            rect = QRectF(left, top, right - left, bottom - top);
            start = 22;
        }
        QString text;
        if (count >= 0)
            text = latin1(r.view(start, count));
        QList<double> spacing;
        const qint64 s = start + count + (count & 1);
        if (count > 0 && s + 2 * count <= recordBytes && r.take(s, 2 * count)) {
            spacing.reserve(count);
            for (qint64 i = 0; i < count; ++i)
                spacing.append(r.i16(s + 2 * i));
        }
        p.text(reference, text, spacing, options, rect);
    }

    GdiObject font(const Bytes& r, qint64 recordBytes) const
    {
        GdiObject object;
        object.kind = 3;
        object.height = r.i16(6);
        object.escapement = r.i16(10) / 10.0;
        object.weight = r.i16(14);
        object.italic = r.u8(16) != 0;
        object.underline = r.u8(17) != 0;
        object.strikeOut = r.u8(18) != 0;
        const qint64 n = std::min<qint64>(recordBytes - 24, 32);
        if (n >= 0 && r.fits(24, n)) {
            QByteArrayView face = r.view(24, n);
            if (const qsizetype nul = face.indexOf('\0'); nul >= 0)
                face = face.first(nul);
            if (!face.trimmed().isEmpty())
                object.face = latin1(face);
        }
        return object;
    }

    // Handles one record; false for META_EOF.
    bool record(const Bytes& r, quint16 function, qint64 recordBytes)
    {
        DcState& s = p.state;
        switch (function) {
        case 0x0000: return false;
        case 0x0035: case 0x0037: case 0x0102: case 0x0104: case 0x0107: case 0x012C: case 0x0139:
        case 0x0220: case 0x0231: case 0x0234: case 0x0436: case 0x0626:
            break;
        case 0x001E: p.save(); break;
        case 0x0127: p.restore(r.i16(6)); break;
        case 0x0103: {
            const qint16 mode = r.i16(6);
            if (mode == 7 || mode == 8)
                s.mapMode = mode;
            break;
        }
        case 0x0106: s.fillRule = r.u16(6) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
        case 0x012E: s.textAlign = r.u16(6); break;
        case 0x0201: s.backgroundColor = r.color(6); break;
        case 0x0209: s.textColor = r.color(6); break;
        case 0x020B: s.windowOrg = QPointF(r.i16(8), r.i16(6)); break;
        case 0x020C: s.windowExt = QSizeF(r.i16(8), r.i16(6)); break;
        case 0x020D: s.viewportOrg = QPointF(r.i16(8), r.i16(6)); break;
        case 0x020E: s.viewportExt = QSizeF(r.i16(8), r.i16(6)); break;
        case 0x020F: s.windowOrg += QPointF(r.i16(8), r.i16(6)); break;
        case 0x0211: s.viewportOrg += QPointF(r.i16(8), r.i16(6)); break;
        case 0x0410:
        case 0x0412:
            scaleExtent(function == 0x0410 ? s.windowExt : s.viewportExt, r.i16(12), r.i16(10), r.i16(8), r.i16(6));
            break;
        case 0x0214: s.position = QPointF(r.i16(8), r.i16(6)); break;

        case 0x012D: {
            const quint16 index = r.u16(6);
            if (index < objects.size())
                p.select(objects.at(index));
            break;
        }
        case 0x01F0: {
            const quint16 index = r.u16(6);
            if (index < objects.size()) {
                objects[index] = GdiObject();
                freeSlots.insert(index);
            }
            break;
        }
        case 0x02FA: {
            GdiObject pen;
            pen.kind = 1;
            const qint16 width = r.i16(8);
            pen.pen = penFor(r.u16(6), width, r.color(12), width > 1);
            create(pen);
            break;
        }
        case 0x02FC: {
            GdiObject brush;
            brush.kind = 2;
            brush.brush = brushFor(r.u16(6), r.color(8), r.u16(12));
            create(brush);
            break;
        }
        case 0x02FB: create(font(r, recordBytes)); break;
        case 0x0142: {
            GdiObject brush;
            brush.kind = 2;
            const QImage image = p.decodePacked(tail(r, 10, recordBytes));
            brush.brush = image.isNull() ? QBrush(Qt::gray) : QBrush(image);
            create(brush);
            break;
        }
        case 0x01F9: {
            GdiObject brush;
            brush.kind = 2;
            brush.brush = QBrush(Qt::gray);
            create(brush);
            break;
        }
        case 0x00F7:
        case 0x06FF: {
            GdiObject placeholder;
            placeholder.kind = 4;
            create(placeholder);
            break;
        }

        case 0x0213: p.lineTo(QPointF(r.i16(8), r.i16(6))); break;
        case 0x0324: p.polygon(wmfPoints(r, 8, r.i16(6))); break;
        case 0x0325: p.polyline(wmfPoints(r, 8, r.i16(6))); break;
        case 0x0538: {
            const qint64 n = r.i16(6);
            if (n < 1 || !r.take(8, 2 * n))
                break;
            QList<QPolygonF> polygons;
            polygons.reserve(n);
            qint64 offset = 8 + 2 * n;
            for (qint64 j = 0; j < n; ++j) {
                const qint16 count = r.i16(8 + 2 * j);
                polygons.append(wmfPoints(r, offset, count));
                offset += 4 * qint64(count);
            }
            p.polyPolygon(polygons);
            break;
        }
        case 0x0418: p.ellipse(rect16(r, 6)); break;
        case 0x041B: p.rectangle(rect16(r, 6)); break;
        case 0x061C: p.roundRect(rect16(r, 10), QSizeF(r.i16(8), r.i16(6))); break;
        case 0x0817:
        case 0x0830:
        case 0x081A: {
            const int kind = function == 0x0817 ? 0 : function == 0x0830 ? 1 : 2;
            p.arc(rect16(r, 14), QPointF(r.i16(12), r.i16(10)), QPointF(r.i16(8), r.i16(6)), kind);
            break;
        }
        case 0x0415: p.excludeClipRect(rect16(r, 6)); break;
        case 0x0416: p.intersectClipRect(rect16(r, 6)); break;

        case 0x0521: {
            const qint64 length = r.i16(6);
            QString text;
            if (length >= 0)
                text = latin1(r.view(8, length));
            const qint64 even = length + (length & 1);
            p.text(QPointF(r.i16(10 + even), r.i16(8 + even)), text, {}, 0, QRectF());
            break;
        }
        case 0x0A32: extTextOut(r, recordBytes); break;

        case 0x061D:
        case 0x0940:
        case 0x0B41:
        case 0x0F43: block(r, function, recordBytes); break;

        default: ++p.unsupported; break;
        }
        return true;
    }

    void run(qint64 first)
    {
        walkWmf(file, first, [this](const Bytes& r, quint16 function, qint64 recordBytes) {
            return record(r, function, recordBytes) && !p.exhausted();
        });
    }
};

// The window the records set, for a metafile without a placeable box.
QRectF scanWindow(const Bytes& file, qint64 first)
{
    QPointF origin(0, 0);
    QSizeF extent(-1, -1);
    walkWmf(file, first, [&](const Bytes& r, quint16 function, qint64) {
        if (function == 0x020B && origin == QPointF(0, 0))
            origin = QPointF(r.i16(8), r.i16(6));
        else if (function == 0x020C && !(extent.width() > 0 && extent.height() > 0))
            extent = QSizeF(r.i16(8), r.i16(6));
        return function != 0;
    });
    if (extent.width() > 0 && extent.height() > 0)
        return QRectF(origin, extent);
    return {};
}

std::optional<MetafilePicture> readWmf(QByteArrayView bytes)
{
    const Bytes file{bytes.size(), reinterpret_cast<const uchar*>(bytes.data()), 0};
    QRectF box;
    double unitsPerInch = 0;
    qint64 h = 0;
    if (file.u32(0) == PlaceableKey) {
        box = QRectF(QPointF(file.i16(6), file.i16(8)), QPointF(file.i16(10), file.i16(12))).normalized();
        unitsPerInch = file.u16(14);
        if (file.size < 26)
            return std::nullopt;
        h = 22;
    } else if (file.size < 4) {
        return std::nullopt;
    }
    const quint16 type = file.u16(h);
    if ((type != 1 && type != 2) || file.u16(h + 2) != 9)
        return std::nullopt;
    const qint64 first = h + 18;
    const bool hasRecords = file.size > h + 23;
    const auto positive = [](const QRectF& r) { return r.width() > 0 && r.height() > 0; };
    if (!positive(box) && hasRecords)
        box = scanWindow(file, first);

    MetafilePicture result;
    const double unitsPerMm = unitsPerInch > 0 ? unitsPerInch / 25.4 : DefaultPixelsPerMm;
    {
        QPainter painter;
        beginPicture(painter, result.picture);
        Player player(&painter, unitsPerMm);
        player.state.mapMode = 8;
        if (positive(box)) {
            player.state.windowOrg = player.state.viewportOrg = box.topLeft();
            player.state.windowExt = player.state.viewportExt = box.size();
        }
        if (hasRecords) {
            WmfReplay replay(player, player.budgeted(file));
            replay.run(first);
        }
        painter.end();
        result.unsupported = player.unsupported;
    }
    if (positive(box)) {
        result.bounds = box;
    } else {
        const QRect drawn = result.picture.boundingRect();
        if (drawn.right() < drawn.left() || drawn.bottom() < drawn.top())
            return std::nullopt;
        result.bounds = QRectF(drawn.left(), drawn.top(), double(drawn.right()) - drawn.left() + 1,
                               double(drawn.bottom()) - drawn.top() + 1);
    }
    result.widthMm = result.bounds.width() / unitsPerMm;
    result.heightMm = result.bounds.height() / unitsPerMm;
    return result;
}

enum class MetafileKind { None, Emf, Wmf };

MetafileKind metafileKind(QByteArrayView bytes)
{
    const Bytes file{bytes.size(), reinterpret_cast<const uchar*>(bytes.data()), 0};
    if (bytes.size() < 4)
        return MetafileKind::None;
    if (bytes.size() >= 44 && file.u32(0) == 1) {
        if (file.u32(40) == EmfSignature)
            return MetafileKind::Emf;
    } else if (file.u32(0) == PlaceableKey) {
        return MetafileKind::Wmf;
    }
    const quint16 type = file.u16(0);
    if ((type == 1 || type == 2) && file.u16(2) == 9)
        return MetafileKind::Wmf;
    return MetafileKind::None;
}

} // namespace

bool isMetafile(QByteArrayView bytes)
{
    return metafileKind(bytes) != MetafileKind::None;
}

std::optional<MetafilePicture> readMetafile(QByteArrayView bytes)
{
    switch (metafileKind(bytes)) {
    case MetafileKind::Emf: return readEmf(bytes);
    case MetafileKind::Wmf: return readWmf(bytes);
    case MetafileKind::None: break;
    }
    return std::nullopt;
}

QImage rasterizeMetafile(const MetafilePicture& picture, const QSize& size)
{
    const QRectF& bounds = picture.bounds;
    if (size.width() < 1 || size.height() < 1 || !(bounds.width() > 0) || !(bounds.height() > 0))
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                           | QPainter::SmoothPixmapTransform);
    painter.scale(size.width() / bounds.width(), size.height() / bounds.height());
    painter.translate(-bounds.x(), -bounds.y());
    painter.drawPicture(0, 0, picture.picture);
    painter.end();
    return image;
}

} // namespace marvolect
