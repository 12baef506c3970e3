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

// ---------------------------------------------------------------------------
// Record types, in the order of the formats' tables (by number)

enum class EmfRecord : quint32 {
    Header = 1,
    PolyBezier = 2,
    Polygon = 3,
    Polyline = 4,
    PolyBezierTo = 5,
    PolyLineTo = 6,
    PolyPolyline = 7,
    PolyPolygon = 8,
    SetWindowExtEx = 9,
    SetWindowOrgEx = 10,
    SetViewportExtEx = 11,
    SetViewportOrgEx = 12,
    SetBrushOrgEx = 13,
    Eof = 14,
    SetPixelV = 15,
    SetMapperFlags = 16,
    SetMapMode = 17,
    SetBkMode = 18,
    SetPolyFillMode = 19,
    SetRop2 = 20,
    SetStretchBltMode = 21,
    SetTextAlign = 22,
    SetColorAdjustment = 23,
    SetTextColor = 24,
    SetBkColor = 25,
    OffsetClipRgn = 26,
    MoveToEx = 27,
    SetMetaRgn = 28,
    ExcludeClipRect = 29,
    IntersectClipRect = 30,
    ScaleViewportExtEx = 31,
    ScaleWindowExtEx = 32,
    SaveDc = 33,
    RestoreDc = 34,
    SetWorldTransform = 35,
    ModifyWorldTransform = 36,
    SelectObject = 37,
    CreatePen = 38,
    CreateBrushIndirect = 39,
    DeleteObject = 40,
    AngleArc = 41,
    Ellipse = 42,
    Rectangle = 43,
    RoundRect = 44,
    Arc = 45,
    Chord = 46,
    Pie = 47,
    SelectPalette = 48,
    CreatePalette = 49,
    SetPaletteEntries = 50,
    ResizePalette = 51,
    RealizePalette = 52,
    ExtFloodFill = 53,
    LineTo = 54,
    ArcTo = 55,
    PolyDraw = 56,
    SetArcDirection = 57,
    SetMiterLimit = 58,
    BeginPath = 59,
    EndPath = 60,
    CloseFigure = 61,
    FillPath = 62,
    StrokeAndFillPath = 63,
    StrokePath = 64,
    FlattenPath = 65,
    WidenPath = 66,
    SelectClipPath = 67,
    AbortPath = 68,
    GdiComment = 70,
    FillRgn = 71,
    FrameRgn = 72,
    InvertRgn = 73,
    PaintRgn = 74,
    ExtSelectClipRgn = 75,
    BitBlt = 76,
    StretchBlt = 77,
    MaskBlt = 78,
    PlgBlt = 79,
    SetDiBitsToDevice = 80,
    StretchDiBits = 81,
    ExtCreateFontIndirectW = 82,
    ExtTextOutA = 83,
    ExtTextOutW = 84,
    PolyBezier16 = 85,
    Polygon16 = 86,
    Polyline16 = 87,
    PolyBezierTo16 = 88,
    PolyLineTo16 = 89,
    PolyPolyline16 = 90,
    PolyPolygon16 = 91,
    PolyDraw16 = 92,
    CreateMonoBrush = 93,
    CreateDibPatternBrushPt = 94,
    ExtCreatePen = 95,
    PolyTextOutA = 96,
    PolyTextOutW = 97,
    SetIcmMode = 98,
    AlphaBlend = 114,
    SetLayout = 115,
    TransparentBlt = 116,
    GradientFill = 118,
    SetLinkedUfis = 119,
    SetTextJustification = 120,
};

enum class WmfRecord : quint16 {
    Eof = 0x0000,
    SaveDc = 0x001E,
    RealizePalette = 0x0035,
    SetPalEntries = 0x0037,
    CreatePalette = 0x00F7,
    SetBkMode = 0x0102,
    SetMapMode = 0x0103,
    SetRop2 = 0x0104,
    SetRelAbs = 0x0105,
    SetPolyFillMode = 0x0106,
    SetStretchBltMode = 0x0107,
    SetTextCharExtra = 0x0108,
    RestoreDc = 0x0127,
    InvertRegion = 0x012A,
    PaintRegion = 0x012B,
    SelectClipRegion = 0x012C,
    SelectObject = 0x012D,
    SetTextAlign = 0x012E,
    ResizePalette = 0x0139,
    DibCreatePatternBrush = 0x0142,
    DeleteObject = 0x01F0,
    CreatePatternBrush = 0x01F9,
    SetBkColor = 0x0201,
    SetTextColor = 0x0209,
    SetTextJustification = 0x020A,
    SetWindowOrg = 0x020B,
    SetWindowExt = 0x020C,
    SetViewportOrg = 0x020D,
    SetViewportExt = 0x020E,
    OffsetWindowOrg = 0x020F,
    OffsetViewportOrg = 0x0211,
    LineTo = 0x0213,
    MoveTo = 0x0214,
    OffsetClipRgn = 0x0220,
    FillRegion = 0x0228,
    SetMapperFlags = 0x0231,
    SelectPalette = 0x0234,
    CreatePenIndirect = 0x02FA,
    CreateFontIndirect = 0x02FB,
    CreateBrushIndirect = 0x02FC,
    Polygon = 0x0324,
    Polyline = 0x0325,
    ScaleWindowExt = 0x0410,
    ScaleViewportExt = 0x0412,
    ExcludeClipRect = 0x0415,
    IntersectClipRect = 0x0416,
    Ellipse = 0x0418,
    FloodFill = 0x0419,
    Rectangle = 0x041B,
    SetPixel = 0x041F,
    FrameRegion = 0x0429,
    AnimatePalette = 0x0436,
    TextOut = 0x0521,
    PolyPolygon = 0x0538,
    ExtFloodFill = 0x0548,
    RoundRect = 0x061C,
    PatBlt = 0x061D,
    Escape = 0x0626,
    CreateRegion = 0x06FF,
    Arc = 0x0817,
    Pie = 0x081A,
    Chord = 0x0830,
    BitBlt = 0x0922,
    DibBitBlt = 0x0940,
    ExtTextOut = 0x0A32,
    StretchBlt = 0x0B23,
    DibStretchBlt = 0x0B41,
    SetDibToDev = 0x0D33,
    StretchDib = 0x0F43,
};

std::optional<MetafilePicture> readEmf(QByteArrayView bytes);
std::optional<MetafilePicture> readWmf(QByteArrayView bytes);

} // namespace marvolect::metafile
