// The EMF paint engine: paths become path records filled or stroked with the
// current pen and brush, images STRETCHDIBITS records; what the records
// cannot express (pattern and texture fills, custom dashes, non-uniform pen
// scaling) is drawn as pixels or outlines under a clip path.

#include "document/EmfWriter.h"

#include "document/EmfRecords.h"
#include "document/MetafilePicture.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <optional>

namespace marvolect {

namespace {

using metafile::EmfRecord;

// Ceiling on the whole file. Once a record would pass it, m_failed latches, every later add() is
// ignored and data() returns an empty array.
constexpr qint64 MaxFileBytes = qint64(128) * 1024 * 1024;
// Logical units per device unit: curves keep sub-unit precision.
constexpr double Logical = 16;
// Pixels of one image made for a fill or a turned bitmap.
constexpr double MaxRasterPixels = 4'000'000;
// Clip intersections beyond this operand product use the other's bounds.
constexpr qint64 MaxClipProduct = 4'000'000;

// Slots of the object table: two for pens, two for brushes.
constexpr quint32 PenSlots[] = {1, 2};
constexpr quint32 BrushSlots[] = {3, 4};
// Handle count for the header: one more than the highest slot above.
constexpr quint16 Handles = 5;

// Converts device units to logical ones, so 1.25 becomes 20. NaN and infinities become 0, and huge
// values are clamped to ±2e9 so they fit a 32-bit field.
qint32 logical(double v)
{
    const double l = std::round(v * Logical);
    return qint32(std::clamp(std::isfinite(l) ? l : 0.0, -2e9, 2e9));
}

QPoint logical(const QPointF& p)
{
    return QPoint(logical(p.x()), logical(p.y()));
}

// GDI hatch index of a Qt brush pattern, -1 when GDI has none.
int hatchOf(Qt::BrushStyle style)
{
    switch (style) {
    case Qt::HorPattern: return 0;
    case Qt::VerPattern: return 1;
    case Qt::FDiagPattern: return 2;
    case Qt::BDiagPattern: return 3;
    case Qt::CrossPattern: return 4;
    case Qt::DiagCrossPattern: return 5;
    default: return -1;
    }
}

// Only solid brushes and the six hatch patterns have a GDI brush. Gradients, textures and other
// patterns go through fillArea's raster instead.
bool gdiBrush(const QBrush& brush)
{
    return brush.style() == Qt::SolidPattern || hatchOf(brush.style()) >= 0;
}

// The common scale of a transform that keeps circles circles; none otherwise.
std::optional<double> uniformScale(const QTransform& t)
{
    // Projective transforms are rejected at once.
    if (!t.isAffine())
        return std::nullopt;
    // sx and sy are the lengths of the transformed unit axes, and dot is their dot product. Equal
    // lengths at a right angle, within a relative 1e-6, pass, so rotations and mirrors keep one
    // scale while shear or unequal scale fail. Example: a 90° turn scaled by 2 (m11 0, m12 2, m21
    // −2, m22 0) gives sx = sy = 2, dot 0, result 2.
    const double sx = std::hypot(t.m11(), t.m12()), sy = std::hypot(t.m21(), t.m22());
    const double dot = t.m11() * t.m21() + t.m12() * t.m22();
    if (!(sx > 0) || std::abs(sx - sy) > 1e-6 * sx || std::abs(dot) > 1e-6 * sx * sy)
        return std::nullopt;
    return sx;
}

// Builds the pen style word from a dash code for the Qt style (solid and the rest stay 0), a cap
// bit group, a join bit group, and the geometric flag for pens whose width scales with the
// transform.
quint32 penStyle(const QPen& pen, bool geometric)
{
    quint32 style = 0;
    switch (pen.style()) {
    case Qt::DashLine: style = 1; break;
    case Qt::DotLine: style = 2; break;
    case Qt::DashDotLine: style = 3; break;
    case Qt::DashDotDotLine: style = 4; break;
    default: break;
    }
    if (pen.capStyle() == Qt::SquareCap)
        style |= 0x100;
    else if (pen.capStyle() == Qt::FlatCap)
        style |= 0x200;
    if (pen.joinStyle() == Qt::BevelJoin)
        style |= 0x1000;
    else if (pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin)
        style |= 0x2000;
    return style | (geometric ? 0x10000 : 0);
}

// The fields a selected pen is compared by, so an identical pen is not recreated; the default is
// the null key.
struct PenKey
{
    bool null = true;
    quint32 style = 0;
    quint32 width = 0;
    QRgb color = 0;
    bool operator==(const PenKey&) const = default;
};

struct BrushKey
{
    quint32 style = 1; // BS_NULL
    quint32 hatch = 0;
    QRgb color = 0;
    bool operator==(const BrushKey&) const = default;
};

} // namespace

// Records the painter's state as it changes and writes records lazily. Clip, pen, brush and fill
// rule are emitted only when they differ from what the file already has selected.
class EmfPaintEngine : public QPaintEngine
{
public:
    EmfPaintEngine(const QRectF& bounds, const QSizeF& sizeMm)
        : QPaintEngine(PrimitiveTransform | PatternTransform | PixmapTransform | PatternBrush | PainterPaths
                       | Antialiasing | MaskedBrush | PaintOutsidePaintEvent),
          m_bounds(bounds), m_sizeMm(sizeMm)
    {
    }

    bool begin(QPaintDevice*) override;
    bool end() override;
    void updateState(const QPaintEngineState& state) override;
    void drawPath(const QPainterPath& path) override;
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override;
    void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& sr) override;
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                   Qt::ImageConversionFlags flags) override;
    Type type() const override { return User; }

    // Empty until end() has run, and whenever a limit or an invalid size made the engine fail.
    QByteArray data() const { return m_finished && !m_failed ? m_file : QByteArray(); }
    const QRectF& bounds() const { return m_bounds; }
    const QSizeF& sizeMm() const { return m_sizeMm; }

private:
    void add(const emf::Record& record);
    void emitPath(const QPainterPath& devicePath);
    void setClip(const QPainterPath& path, Qt::ClipOperation op);
    void syncClip();
    void selectPen(const PenKey& key);
    void selectBrush(const BrushKey& key);
    void setFillRule(Qt::FillRule rule);
    void fillArea(const QPainterPath& devicePath, const QBrush& brush, const QTransform& brushSpace);
    template <typename Paint>
    void rasterUnder(const QPainterPath& devicePath, double density, Paint paint);
    void stretchImage(const QImage& image, const QPointF& from, const QPointF& to);

    QRectF m_bounds;
    QSizeF m_sizeMm;
    QByteArray m_file;
    quint32 m_records = 0;
    bool m_failed = false;
    bool m_finished = false;

    // The painter's state.
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    QPointF m_brushOrigin;
    QPainter::CompositionMode m_composition = QPainter::CompositionMode_SourceOver;
    bool m_clipEnabled = false;
    // Already mapped through the transform that was current when the clip was set.
    std::optional<QPainterPath> m_clip; // device units

    // What the file has selected so far.
    std::optional<PenKey> m_selectedPen;
    std::optional<BrushKey> m_selectedBrush;
    // The slot of each kind used next. It alternates, so the new object can be created before the
    // old one is deleted.
    int m_penSlot = 0, m_brushSlot = 0;
    std::optional<Qt::FillRule> m_fillRule;
    // The clip the file currently has in effect. syncClip compares against it, and rasterUnder's
    // SaveDc/RestoreDc pair leaves it unchanged.
    std::optional<QPainterPath> m_fileClip;
};

void EmfPaintEngine::add(const emf::Record& record)
{
    if (m_failed)
        return;
    // The 24 spare bytes leave room for the end-of-file record that end() still has to append.
    if (m_file.size() + record.size() + 24 > MaxFileBytes) {
        m_failed = true;
        return;
    }
    m_file.append(record.bytes());
    ++m_records;
}

bool EmfPaintEngine::begin(QPaintDevice*)
{
    // Zero, negative, NaN or infinite bounds or sizes make begin() fail, so QPainter::begin fails
    // and no file is produced.
    if (!(m_bounds.width() > 0 && m_bounds.height() > 0 && m_sizeMm.width() > 0 && m_sizeMm.height() > 0)
        || !std::isfinite(m_bounds.width() + m_bounds.height() + m_sizeMm.width() + m_sizeMm.height())) {
        m_failed = true;
        return false;
    }
    // A restart discards earlier content and counts.
    m_file.clear();
    m_records = 0;
    add(emf::header(m_bounds, m_sizeMm));
    add(emf::Record(EmfRecord::SetMapMode).u32(8)); // MM_ANISOTROPIC
    // A window extent of 16 against a viewport extent of 1 makes 16 logical units one device unit,
    // the same scale logical() applies to every coordinate.
    add(emf::Record(EmfRecord::SetWindowExtEx).i32(Logical).i32(Logical));
    add(emf::Record(EmfRecord::SetViewportExtEx).i32(1).i32(1));
    setActive(true);
    return true;
}

bool EmfPaintEngine::end()
{
    // The end-of-file record, with no palette; its last field repeats the record's own size of 20
    // bytes.
    add(emf::Record(EmfRecord::Eof).u32(0).u32(16).u32(20));
    // The counts are written only now, once every record, including the end-of-file one, is in
    // m_file.
    emf::patchHeader(m_file, m_records, Handles);
    m_finished = true;
    setActive(false);
    return !m_failed;
}

void EmfPaintEngine::updateState(const QPaintEngineState& state)
{
    const DirtyFlags dirty = state.state();
    // The transform is read before the clip flags, so a clip set in the same update is mapped with
    // the new transform.
    if (dirty & DirtyTransform)
        m_transform = state.transform();
    if (dirty & DirtyPen)
        m_pen = state.pen();
    if (dirty & DirtyBrush)
        m_brush = state.brush();
    if (dirty & DirtyBrushOrigin)
        m_brushOrigin = state.brushOrigin();
    if (dirty & DirtyCompositionMode)
        m_composition = state.compositionMode();
    if (dirty & DirtyClipEnabled)
        m_clipEnabled = state.isClipEnabled();
    if (dirty & DirtyClipPath)
        setClip(state.clipPath(), state.clipOperation());
    // A region clip is turned into a path and handled like a path clip.
    if (dirty & DirtyClipRegion) {
        QPainterPath path;
        path.addRegion(state.clipRegion());
        setClip(path, state.clipOperation());
    }
}

void EmfPaintEngine::setClip(const QPainterPath& path, Qt::ClipOperation op)
{
    // NoClip drops the clip entirely and disables clipping.
    if (op == Qt::NoClip) {
        m_clip.reset();
        m_clipEnabled = false;
        return;
    }
    QPainterPath mapped = m_transform.map(path);
    // A replacing clip keeps only the new path; IntersectClip combines it with the current clip.
    if (op == Qt::IntersectClip && m_clip) {
        // When the element counts multiply past MaxClipProduct (for example 3000 × 2000 =
        // 6000000), the new path is intersected with the old clip's bounding box instead. This
        // gives a coarser clip and avoids the cost of the exact intersection.
        if (qint64(m_clip->elementCount()) * mapped.elementCount() > MaxClipProduct) {
            QPainterPath box;
            box.addRect(m_clip->boundingRect());
            mapped = mapped.intersected(box);
        } else {
            mapped = m_clip->intersected(mapped);
        }
    }
    m_clip = mapped;
    m_clipEnabled = true;
}

void EmfPaintEngine::syncClip()
{
    // A disabled clip counts as no clip. Nothing is written when the file already has the wanted
    // clip.
    const std::optional<QPainterPath> wanted = m_clipEnabled ? m_clip : std::nullopt;
    if (wanted == m_fileClip)
        return;
    if (!wanted) {
        // A region record with no region data and the copy mode resets the file to no clip.
        add(emf::Record(EmfRecord::ExtSelectClipRgn).u32(0).u32(emf::RgnCopy));
    } else {
        // The clip path replaces the file's clip, built from the same path records as drawn paths.
        emitPath(*wanted);
        add(emf::Record(EmfRecord::SelectClipPath).u32(emf::RgnCopy));
    }
    m_fileClip = wanted;
}

void EmfPaintEngine::emitPath(const QPainterPath& path)
{
    // Consecutive line segments collect into one PolyLineTo record and consecutive curves into one
    // PolyBezierTo. A change of kind or a new subpath flushes the run.
    add(emf::Record(EmfRecord::BeginPath));
    QList<QPoint> run;
    EmfRecord runType{};
    const auto flush = [&] {
        if (run.isEmpty())
            return;
        emf::Record r(runType);
        r.u32(0).u32(0).u32(0).u32(0).u32(quint32(run.size())); // bounds unused
        for (const QPoint& p : std::as_const(run))
            r.point(p);
        add(r);
        run.clear();
    };
    QPointF start;
    int subpathElements = 0;
    const auto closeIfReturned = [&](const QPointF& last) {
        // A subpath is closed with CloseFigure only when it has more than its move and its last
        // point equals its start exactly; otherwise it stays open for stroking.
        if (subpathElements > 1 && last == start) {
            flush();
            add(emf::Record(EmfRecord::CloseFigure));
        }
    };
    QPointF last;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            closeIfReturned(last);
            flush();
            add(emf::Record(EmfRecord::MoveToEx).point(logical(e)));
            start = last = e;
            subpathElements = 1;
        } else if (e.isLineTo()) {
            if (runType != EmfRecord::PolyLineTo)
                flush();
            runType = EmfRecord::PolyLineTo;
            run.append(logical(e));
            last = e;
            ++subpathElements;
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            if (runType != EmfRecord::PolyBezierTo)
                flush();
            runType = EmfRecord::PolyBezierTo;
            run.append(logical(e));
            run.append(logical(path.elementAt(i + 1)));
            run.append(logical(path.elementAt(i + 2)));
            last = path.elementAt(i + 2);
            i += 2;
            ++subpathElements;
        }
    }
    // The final subpath gets the same close check and flush as subpaths ended by a move.
    closeIfReturned(last);
    flush();
    add(emf::Record(EmfRecord::EndPath));
}

void EmfPaintEngine::selectPen(const PenKey& key)
{
    if (m_selectedPen == key)
        return;
    // The new pen is created in the free slot and selected before the previous pen, in the other
    // slot, is deleted; then the slot flips.
    const quint32 slot = PenSlots[m_penSlot];
    emf::Record r(EmfRecord::ExtCreatePen);
    r.u32(slot).u32(0).u32(0).u32(0).u32(0); // no brush bitmap
    r.u32(key.null ? 5 : key.style).u32(key.width).u32(key.null ? 1 : 0).color(QColor(key.color)).u32(0).u32(0);
    add(r);
    add(emf::Record(EmfRecord::SelectObject).u32(slot));
    if (m_selectedPen)
        add(emf::Record(EmfRecord::DeleteObject).u32(PenSlots[1 - m_penSlot]));
    m_penSlot = 1 - m_penSlot;
    m_selectedPen = key;
}

void EmfPaintEngine::selectBrush(const BrushKey& key)
{
    // Same scheme as selectPen, using the brush slots.
    if (m_selectedBrush == key)
        return;
    const quint32 slot = BrushSlots[m_brushSlot];
    add(emf::Record(EmfRecord::CreateBrushIndirect).u32(slot).u32(key.style).color(QColor(key.color)).u32(key.hatch));
    add(emf::Record(EmfRecord::SelectObject).u32(slot));
    if (m_selectedBrush)
        add(emf::Record(EmfRecord::DeleteObject).u32(BrushSlots[1 - m_brushSlot]));
    m_brushSlot = 1 - m_brushSlot;
    m_selectedBrush = key;
}

void EmfPaintEngine::setFillRule(Qt::FillRule rule)
{
    // The fill mode is written only when the rule changes.
    if (m_fillRule == rule)
        return;
    add(emf::Record(EmfRecord::SetPolyFillMode).u32(rule == Qt::WindingFill ? 2 : 1));
    m_fillRule = rule;
}

void EmfPaintEngine::drawPath(const QPainterPath& path)
{
    if (m_failed || path.isEmpty())
        return;
    // The clip goes out before anything this call writes, so the fills, rasters and strokes below
    // all use it.
    syncClip();
    const QPainterPath device = m_transform.map(path);
    bool fill = m_brush.style() != Qt::NoBrush;
    // Brushes GDI cannot express are painted as pixels clipped to the path; after that the path is
    // only stroked.
    if (fill && !gdiBrush(m_brush)) {
        fillArea(device, m_brush, m_transform);
        fill = false;
    }

    PenKey pen;
    if (m_pen.style() != Qt::NoPen && m_pen.brush().style() != Qt::NoBrush) {
        const std::optional<double> scale = uniformScale(m_transform);
        const bool cosmetic = m_pen.isCosmetic();
        const bool standard = m_pen.style() != Qt::CustomDashLine && m_pen.brush().style() == Qt::SolidPattern;
        // A solid pen without a custom dash becomes a GDI pen when it is cosmetic or the transform
        // has one scale. Its geometric width is in logical units, so width 0.5 under scale 2
        // becomes 0.5 × 2 × 16 = 16, which is one device unit. Cosmetic pens get width 1.
        if (standard && (cosmetic || scale)) {
            pen.null = false;
            pen.style = penStyle(m_pen, !cosmetic);
            pen.width = cosmetic ? 1 : quint32(std::clamp(std::round(m_pen.widthF() * *scale * Logical), 0.0, 2e9));
            pen.color = m_pen.color().rgb();
        } else {
            // The outline itself becomes the area to fill.
            QPainterPathStroker stroker(m_pen);
            // A cosmetic outline is built in device space, at least one unit wide. A scaled
            // outline is built in user space and then mapped, so unequal scale or shear stretches
            // the stroke as the painter would.
            if (cosmetic)
                stroker.setWidth(std::max(m_pen.widthF(), 1.0));
            QPainterPath windingOutline = cosmetic ? stroker.createStroke(device)
                                                   : m_transform.map(stroker.createStroke(path));
            // Stroker outlines can overlap themselves at joins, so winding fill keeps the overlaps
            // filled.
            windingOutline.setFillRule(Qt::WindingFill);
            if (m_pen.brush().style() == Qt::SolidPattern) {
                // The outline is filled with a null pen and a solid brush of the pen's colour, so
                // no extra border is drawn around it.
                selectPen(PenKey{});
                selectBrush(BrushKey{0, 0, m_pen.color().rgb()});
                setFillRule(Qt::WindingFill);
                emitPath(windingOutline);
                add(emf::Record(EmfRecord::FillPath).u32(0).u32(0).u32(0).u32(0));
            } else {
                fillArea(windingOutline, m_pen.brush(), m_transform);
            }
        }
    }
    // After that outline handling, nothing remains to draw when the path is neither filled nor
    // stroked by a GDI pen.
    if (!fill && pen.null)
        return;
    // The pen is selected even when null, so a fill-only path is not edged with a pen left from an
    // earlier call.
    selectPen(pen);
    if (fill) {
        const int hatch = hatchOf(m_brush.style());
        // A hatch pattern passes its index in the hatch field; a solid brush passes 0.
        selectBrush(BrushKey{hatch >= 0 ? 2u : 0u, quint32(std::max(hatch, 0)), m_brush.color().rgb()});
        setFillRule(path.fillRule());
    }
    emitPath(device);
    // Filled and stroked paths need one record; filled-only or stroked-only paths need one each.
    // The four zeros are unused bounds.
    const EmfRecord type = fill && !pen.null ? EmfRecord::StrokeAndFillPath
                           : fill                ? EmfRecord::FillPath
                                                 : EmfRecord::StrokePath;
    add(emf::Record(type).u32(0).u32(0).u32(0).u32(0));
}

void EmfPaintEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode)
{
    // Fewer than two points draw nothing.
    if (count < 2)
        return;
    QPainterPath path;
    path.moveTo(points[0]);
    for (int i = 1; i < count; ++i)
        path.lineTo(points[i]);
    // A polyline is only stroked: the brush is removed for the call and restored afterwards.
    if (mode == PolylineMode) {
        const QBrush brush = m_brush;
        m_brush = QBrush(Qt::NoBrush);
        drawPath(path);
        m_brush = brush;
        return;
    }
    path.closeSubpath();
    // Winding mode uses the winding rule; odd-even and convex modes use odd-even.
    path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    drawPath(path);
}

// Integer points are converted and drawn by the floating-point overload.
void EmfPaintEngine::drawPolygon(const QPoint* points, int count, PolygonDrawMode mode)
{
    QList<QPointF> converted;
    converted.reserve(count);
    for (int i = 0; i < count; ++i)
        converted.append(points[i]);
    drawPolygon(converted.constData(), count, mode);
}

void EmfPaintEngine::drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& sr)
{
    drawImage(r, pixmap.toImage(), sr, Qt::AutoColor);
}

void EmfPaintEngine::drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags)
{
    if (m_failed || image.isNull() || r.isEmpty())
        return;
    syncClip();
    // The source rectangle is rounded outward to whole pixels and cut to the image; a source lying
    // outside the image draws nothing.
    const QRect part = sr.toAlignedRect().intersected(image.rect());
    if (part.isEmpty())
        return;
    // Without rotation or shear, the image goes straight into a StretchDiBits record. A negative
    // scale reverses the corners, which mirrors the image.
    if (m_transform.type() <= QTransform::TxScale) {
        // Only a partial source is copied.
        const QImage piece = part == image.rect() ? image : image.copy(part);
        stretchImage(piece, m_transform.map(r.topLeft()), m_transform.map(r.bottomRight()));
        return;
    }
    // A turned bitmap: drawn into an upright one about as fine as the source.
    QPainterPath area;
    area.addRect(r);
    const QPainterPath device = m_transform.map(area);
    const double deviceArea = std::max(device.boundingRect().width() * device.boundingRect().height(), 1e-9);
    // Density is source pixels per device unit, at least 1. A 200 × 100 source over a 50 × 50
    // device box gives sqrt(20000 / 2500) ≈ 2.83.
    const double density = std::max(1.0, std::sqrt(double(part.width()) * part.height() / deviceArea));
    rasterUnder(device, density, [&](QPainter& painter, const QTransform& deviceToImage) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The painter maps user space through the engine's transform into the image and draws the
        // same source rectangle the caller asked for.
        painter.setTransform(m_transform * deviceToImage);
        painter.drawImage(r, image, sr);
    });
}

void EmfPaintEngine::fillArea(const QPainterPath& devicePath, const QBrush& brush, const QTransform& brushSpace)
{
    rasterUnder(devicePath, 1, [&](QPainter& painter, const QTransform& deviceToImage) {
        // t maps the brush's user space into the image. Filling the image's rectangle, mapped back
        // through the inverse, covers every pixel while the pattern stays aligned with user space
        // and the brush origin. A singular t leaves the image transparent.
        const QTransform t = brushSpace * deviceToImage;
        bool invertible = false;
        const QTransform back = t.inverted(&invertible);
        if (!invertible)
            return;
        painter.setTransform(t);
        painter.setBrushOrigin(m_brushOrigin);
        painter.fillRect(back.mapRect(QRectF(0, 0, painter.device()->width(), painter.device()->height())), brush);
    });
}

// Paints into an image over the path's extent (`density` pixels per device
// unit, fewer when it would be too large) and emits it clipped to the path.
template <typename Paint>
void EmfPaintEngine::rasterUnder(const QPainterPath& devicePath, double density, Paint paint)
{
    // The extent is the path's bounds within the device bounds grown by one unit, and also within
    // the clip's bounds when clipping.
    QRectF extent = devicePath.boundingRect() & m_bounds.adjusted(-1, -1, 1, 1);
    if (m_clipEnabled && m_clip)
        extent &= m_clip->boundingRect();
    const QRect cells = extent.toAlignedRect();
    if (cells.isEmpty())
        return;
    const double area = double(cells.width()) * cells.height();
    // Density shrinks so the image holds about MaxRasterPixels. Cells of 4000 × 3000 at density 1
    // give sqrt(4000000 / 12000000) ≈ 0.577 and an image of 2310 × 1732.
    density = std::min(density, std::sqrt(MaxRasterPixels / area));
    const QSize size(std::max(1, int(std::ceil(cells.width() * density))),
                     std::max(1, int(std::ceil(cells.height() * density))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // An image too large to allocate is skipped.
    if (image.isNull())
        return;
    image.fill(Qt::transparent);
    const QTransform deviceToImage = QTransform::fromTranslate(-cells.x(), -cells.y())
        * QTransform::fromScale(size.width() / double(cells.width()), size.height() / double(cells.height()));
    {
        // The painter ends with this block, before the image is encoded below.
        QPainter painter(&image);
        paint(painter, deviceToImage);
    }
    // SaveDc and RestoreDc(-1) bracket the path clip. SelectClipPath with RgnAnd intersects the
    // path with the clip syncClip set, so the file's clip is unchanged afterwards.
    add(emf::Record(EmfRecord::SaveDc));
    emitPath(devicePath);
    add(emf::Record(EmfRecord::SelectClipPath).u32(emf::RgnAnd));
    // The image spans all the cells, with the right and bottom edges one past the last cell.
    stretchImage(image, cells.topLeft(), QPointF(cells.right() + 1, cells.bottom() + 1));
    add(emf::Record(EmfRecord::RestoreDc).i32(-1));
}

// The image over the device rectangle from `from` to `to`; a corner pair in
// reverse order mirrors it.
void EmfPaintEngine::stretchImage(const QImage& image, const QPointF& from, const QPointF& to)
{
    const qint64 bitsSize = qint64(image.width()) * image.height() * 4;
    // The size check comes before the record is built, so an oversized bitmap is not copied into
    // it. The 256 bytes cover the record's fixed part and the bitmap header.
    if (m_file.size() + bitsSize + 256 > MaxFileBytes) {
        m_failed = true;
        return;
    }
    const QPoint a = logical(from), b = logical(to);
    const QByteArray header = emf::dibHeader(image.size());
    emf::Record r(EmfRecord::StretchDiBits);
    const QRect box = QRect(a, b).normalized();
    // The bounds are in device units: the normalized logical corners divided by 16.
    r.rect(QRect(box.topLeft() / int(Logical), box.bottomRight() / int(Logical)));
    r.i32(a.x()).i32(a.y()).i32(0).i32(0).i32(image.width()).i32(image.height());
    // The bitmap header starts right after the 80-byte fixed part, and the pixels start right
    // after the header.
    r.u32(80).u32(quint32(header.size())).u32(quint32(80 + header.size())).u32(quint32(bitsSize));
    // Multiply composition maps to the AND raster operation; anything else is a plain copy.
    r.u32(0).u32(m_composition == QPainter::CompositionMode_Multiply ? emf::SrcAnd : emf::SrcCopy);
    // The destination extents are negative when the corners are reversed.
    r.i32(b.x() - a.x()).i32(b.y() - a.y());
    r.raw(header).raw(emf::dibBits(image));
    add(r);
}

EmfWriter::EmfWriter(const QRectF& bounds, const QSizeF& sizeMm)
    : m_engine(std::make_unique<EmfPaintEngine>(bounds, sizeMm))
{
}

// Defaulted here, where EmfPaintEngine is complete, as unique_ptr's deleter requires.
EmfWriter::~EmfWriter() = default;

QPaintEngine* EmfWriter::paintEngine() const
{
    return m_engine.get();
}

QByteArray EmfWriter::data() const
{
    return m_engine->data();
}

// Sizes and resolutions come from the bounds and the millimetre size: 1000 units over 100 mm
// report 254 dpi. Non-finite values become 1, and the results are clamped to 1..1e9.
int EmfWriter::metric(PaintDeviceMetric metric) const
{
    const QRectF& b = m_engine->bounds();
    const QSizeF& mm = m_engine->sizeMm();
    const auto clampInt = [](double v) { return int(std::clamp(std::isfinite(v) ? v : 1.0, 1.0, 1e9)); };
    switch (metric) {
    case PdmWidth: return clampInt(std::ceil(b.width()));
    case PdmHeight: return clampInt(std::ceil(b.height()));
    case PdmWidthMM: return clampInt(std::round(mm.width()));
    case PdmHeightMM: return clampInt(std::round(mm.height()));
    case PdmDpiX:
    case PdmPhysicalDpiX: return clampInt(std::round(b.width() / mm.width() * 25.4));
    case PdmDpiY:
    case PdmPhysicalDpiY: return clampInt(std::round(b.height() / mm.height() * 25.4));
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    case PdmDevicePixelRatioF_EncodedA:
    case PdmDevicePixelRatioF_EncodedB: return encodeMetricF(metric, 1.0);
    default: return QPaintDevice::metric(metric);
    }
}

QByteArray enhancedMetafileFromWmf(QByteArrayView wmf)
{
    const std::optional<MetafilePicture> picture = readMetafile(wmf);
    // A picture that does not read, or has no positive millimetre size, gives an empty array.
    if (!picture || !(picture->widthMm > 0) || !(picture->heightMm > 0))
        return {};
    EmfWriter writer(picture->bounds, QSizeF(picture->widthMm, picture->heightMm));
    QPainter painter;
    // begin fails on bounds the engine rejects; data() is also empty when a limit was hit.
    if (!painter.begin(&writer))
        return {};
    painter.drawPicture(0, 0, picture->picture);
    painter.end();
    return writer.data();
}

} // namespace marvolect
