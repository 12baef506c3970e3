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
// Reaching one of these caps ends the replay the way a malformed record
// does, keeping what was drawn so far. A metafile with more records than a
// replay plays, or whose drawing would take too long to rasterise, is
// refused instead: a picture cut off at a cap is not what it shows.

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

// Records one replay plays; a metafile with more is refused. Each record
// costs time and may store an object, so this bounds both whatever the
// records are. Pictures made for labels stay far below it.
inline constexpr qint64 MaxRecords = 1'000'000;

// Drawing work, estimated while replaying: the pixels painted when the
// picture is rasterised RasterReference pixels across (the largest raster
// the label renderer asks for), each kind of painting weighted by what it
// costs per pixel against a plain fill. The budget is about two seconds of
// rasterising; a metafile that needs more is refused, as one that takes
// minutes to draw cannot be shown or printed in any useful time.
inline constexpr double RasterReference = 2048;
inline constexpr double DrawingBudget = 1e9;
inline constexpr double StrokeWeight = 20; // per pixel along a line one pixel wide
inline constexpr double WideStrokeWeight = 8; // per pixel of a wider line's area
inline constexpr double TextWeight = 6; // per pixel of a text's box
inline constexpr double OperationCost = 16000; // any painting, however small
inline constexpr double TextOperationCost = 40000; // a text also lays out its font
inline constexpr double CharacterCost = 500; // each character is shaped, seen or not
inline constexpr double PointCost = 250; // each point is recorded and drawn, seen or not
inline constexpr double ImageWeight = 4; // per pixel of a bitmap's destination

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
    // Set when the metafile is refused as a whole: no picture results.
    bool refused = false;
    qint64 records = 0;
    // The picture's bounds when they are known before the replay (empty
    // otherwise): drawing outside them costs nothing when rasterised, and
    // no text is drawn taller than they are.
    QRectF view;
    // Drawing work so far, in picture units (see DrawingBudget).
    double fillArea = 0; // areas, weighted
    double strokeLength = 0; // lengths of lines one pixel wide
    double operationCost = 0;
    qint64 operations = 0;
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
    // Counts one record; false (and the metafile refused) beyond MaxRecords.
    bool countRecord();
    void refuse()
    {
        refused = true;
        stopped = true;
    }
    // The drawing work when the picture is rasterised at the reference size
    // with these bounds.
    double drawingWork(const QRectF& bounds) const;
    // Adds one painting's work; false (and the metafile refused) when the
    // work passes the budget. Charged before the painting is recorded.
    bool chargeDrawing(double area, double length, double cost);
    // The work of painting `shape` (logical units) under `t`: its area when
    // filled, its length when outlined with `pen`.
    bool chargeShape(const QPainterPath& shape, const QTransform& t, bool filled, const QPen& pen);
    bool chargeFill(const QRectF& outputRect, double weight = 1);
    // Charges points or characters before they are read, each at `cost`:
    // a list that cannot be drawn within the budget is never built.
    bool chargeElements(qint64 count, double cost);
    double visibleArea(const QRectF& outputRect) const;
    // The longest a line can run within the view (infinite without one).
    double viewDiagonal() const;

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

// Where the record loop ended.
enum class LoopEnd {
    Finished, // the end record or the end of the bytes
    Malformed, // a record header that does not fit
    Stopped, // a cap or the budget
};

// A replay ended at a malformed record before anything was drawn: the
// records are damaged from the start, and the picture would show nothing
// of what the metafile holds.
inline bool brokenFromStart(const Player& player, LoopEnd end)
{
    return end == LoopEnd::Malformed && player.operations == 0;
}

// What the header of an EMF says about the picture: its bounds and size,
// and the reference device's pixels per millimetre.
struct EmfGeometry
{
    QRectF bounds;
    double widthMm = -1;
    double heightMm = -1;
    double px = DefaultPixelsPerMm;
    double py = DefaultPixelsPerMm;
};
// None when the bytes are no EMF.
std::optional<EmfGeometry> emfGeometry(QByteArrayView bytes);

// What the headers of a WMF say: the box the picture covers (from the
// placeable header, else from the window the records set; empty when
// neither gives one), its units per millimetre and where the records start.
struct WmfGeometry
{
    QRectF box;
    double unitsPerMm = DefaultPixelsPerMm;
    qint64 firstRecord = 0;
    bool hasRecords = false;
};
// None when the bytes are no WMF.
std::optional<WmfGeometry> wmfGeometry(QByteArrayView bytes);

std::optional<MetafilePicture> readEmf(QByteArrayView bytes, bool* tooLarge = nullptr);
std::optional<MetafilePicture> readWmf(QByteArrayView bytes, bool* tooLarge = nullptr);

} // namespace marvolect::metafile
