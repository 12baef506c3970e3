#pragma once
// Module-internal: the metafile player's parts. The record readers and
// bitmaps (MetafileRecords.cpp), the player state with its device-context
// stack and clip (MetafileState.cpp), the drawing operations
// (MetafileDrawing.cpp) and the two replays (MetafileEmf.cpp,
// MetafileWmf.cpp) meet here. Metafiles come from label files, that is from
// outside: every field is read through bounds-checked readers, sizes and
// offsets are computed in 64 bits, and the things whose cost can outgrow
// the file's size (saved states, region rectangles, clip operations, bitmap
// pixels, bytes read again by records pointing past their end) are capped.
// Reaching a cap ends the replay the way a malformed record does, keeping
// what was drawn so far.

#include "document/MetafilePicture.h"
#include "document/MetafileRecordTypes_p.h"

#include <QBrush>
#include <QByteArrayView>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cmath>
#include <cstring>
#include <optional>

namespace marvolect::metafile {

// Caps on work that a small metafile could otherwise make unbounded.
inline constexpr qsizetype MaxSavedStates = 1024;
// Path elements passed through clip operations in one replay (operands and
// results), which bounds the path-boolean work and the recorded clip paths.
inline constexpr qint64 ClipBudget = 1'000'000;
// One clip operation's operands (elements of both multiplied): the clipper's
// work grows with the crossings of the two outlines.
inline constexpr qint64 MaxClipOperandProduct = 4'000'000;
// All bitmap pixels decoded or recorded in one replay.
inline constexpr qint64 PixelBudget = qint64(1) << 26;
// Bytes that the variable-length fields of one replay may take: a few times
// the metafile's size. Fields may point past their own record, so without
// a bound every record could take the same large block again.
inline constexpr qint64 ReadsPerByte = 4;
inline constexpr qint64 ReadSlack = qint64(1) << 20;

inline constexpr double DefaultPixelsPerMm = 3.7795275590551185; // 96 per inch

inline constexpr quint32 EmfSignature = 0x464D4520;
inline constexpr quint32 PlaceableKey = 0x9AC6CDD7;

// Raster operations the player tells apart.
inline constexpr quint32 SrcCopy = 0x00CC0020;
inline constexpr quint32 SrcAnd = 0x008800C6;
inline constexpr quint32 KeepDestination = 0x00AA0029; // D: leaves the destination as it is
inline constexpr quint32 Blackness = 0x00000042;
inline constexpr quint32 Whiteness = 0x00FF0062;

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

QRectF rect32(const Bytes& b, qint64 offset);
QRectF rect16(const Bytes& b, qint64 offset);
// count points of two signed 32-bit (wide) or 16-bit coordinates; an empty
// list unless they all lie within the metafile.
QPolygonF pointList(const Bytes& b, qint64 offset, quint32 count, bool wide);
QPolygonF points32(const Bytes& b, qint64 offset, quint32 count);
QPolygonF points16(const Bytes& b, qint64 offset, quint32 count);
QPolygonF wmfPoints(const Bytes& b, qint64 offset, int count);
// The region's rectangles as one path; tooMany is set when the region has
// more rectangles than one may have.
QPainterPath regionPath(const Bytes& b, qint64 offset, qint64 regionSize, bool& tooMany);
// A bitmap from its BITMAPINFO header and its bits; null when it does not
// decode or exceeds the pixel caps.
QImage dibImage(QByteArrayView header, QByteArrayView bits);
// A bitmap whose bits follow its header and colour table.
QImage packedDib(QByteArrayView dib);
QString latin1(QByteArrayView bytes);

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

QPen penFor(quint32 style, double width, const QColor& color, bool geometric);
QBrush brushFor(quint32 style, const QColor& color, quint32 hatch);
GdiObject stockObject(quint32 index);
// The extent scaled by xNum / xDenom and yNum / yDenom; unchanged when a
// denominator is 0.
void scaleExtent(QSizeF& ext, double xNum, double xDenom, double yNum, double yDenom);
bool isFinite(const QTransform& t);
// The brush a block transfer without a bitmap fills with.
QBrush blitBrush(const QBrush& current, quint32 rop);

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

    // --- state and the device-context stack (MetafileState.cpp) ------------

    QTransform mapping() const;
    QTransform transform() const { return state.world * mapping(); }
    bool apply(bool fill);
    bool useBrush(const QBrush& brush);
    bool chargePixels(qint64 pixels);
    QImage decode(QByteArrayView header, QByteArrayView bits);
    QImage decodePacked(QByteArrayView dib);
    void select(const GdiObject& object);
    void save();
    void restore(qint64 index);
    bool chargeClip(qint64 elements);
    void setClip(const QPainterPath& clip);
    bool mayCombine(const QPainterPath& a, const QPainterPath& b);
    static QPainterPath outside();
    bool mappedRect(const QRectF& r, QPainterPath& p) const;
    void intersectClipRect(const QRectF& r);
    void excludeClipRect(const QRectF& r);
    void combineClip(const QPainterPath& p, qint64 mode);
    void removeClip();

    // --- drawing operations (MetafileDrawing.cpp) ---------------------------

    void paintFilled(QPainterPath shape);
    void paintOutlined(const QPainterPath& shape);
    void closedShape(const QPainterPath& shape);
    void polygon(const QPolygonF& points);
    void polyPolygon(const QList<QPolygonF>& polygons);
    void rectangle(const QRectF& box);
    void ellipse(const QRectF& box);
    void roundRect(const QRectF& box, const QSizeF& corner);
    void polyline(const QPolygonF& points);
    void lineTo(const QPointF& q);
    void polyBezier(const QPolygonF& points, bool to);
    void arc(const QRectF& rawBox, const QPointF& start, const QPointF& end, int kind);
    void strokeAndFill(bool fill, bool stroke);
    void fillDestination(const QRectF& destination, const QBrush& brush);
    void fillRegion(const QPainterPath& region, const QBrush& brush);
    void text(const QPointF& reference, const QString& text, const QList<double>& dx, quint32 options,
              const QRectF& rect);
    void image(const QImage& img, const QRectF& destination, const QRectF& source, quint32 rop);
};

// Starts the painter for a replay onto the picture.
void beginPicture(QPainter& painter, QPicture& picture);

std::optional<MetafilePicture> readEmf(QByteArrayView bytes);
std::optional<MetafilePicture> readWmf(QByteArrayView bytes);

} // namespace marvolect::metafile
