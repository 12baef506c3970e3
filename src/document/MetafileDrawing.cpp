// The metafile player's drawing operations: shapes, lines and curves (into
// the open path or onto the picture), region fills, texts and bitmaps.

#include "document/MetafilePicture_p.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLineF>

#include <algorithm>
#include <limits>

namespace marvolect::metafile {

namespace {

// The font is built at 16 times its output size; this keeps it an int and
// within what the font engines render.
inline constexpr double MaxFontPixelSize = 1 << 20;
// A text taller than this many times the picture's narrow side is drawn as
// outlines. The picture is stretched to the image it is drawn in, so such a
// text reaches the font engines as glyphs thousands of pixels long in one
// direction: FreeType fails to render them (and Qt then copies a missing
// bitmap), and Qt's glyph cache grows by their size. No real metafile draws
// text like that; outlines look the same.
inline constexpr double MaxTextToNarrowSide = 16;

// Carries out the player's drawing records on its painter while keeping count of their cost. While
// pathOpen is set, shapes and lines join the open path to be drawn later by strokeAndFill;
// otherwise they are painted at once. Each paint first checks that transform() is finite and
// charges its visible fill area, stroke length and operation cost. Once the budget or the record
// limit is passed, refuse() is called and every later charge returns false. Text is laid out with
// a font at 16 times its output size under a 1/16 scale.
QRectF boundingOf(const QTransform& t, const QRectF& r)
{
    return t.mapRect(r.normalized());
}

// NaN and sizes below 1 give 1. Otherwise the rounded size is capped by the rounded limit and
// MaxFontPixelSize, so 37.6 with a limit of 1000 gives 38.
int fontPixelSize(double size, double limit)
{
    if (!(size >= 1))
        return 1;
    return int(std::max(1.0, std::min({std::round(size), std::round(limit), MaxFontPixelSize})));
}

// Values below 1 give Normal, 1 to 99 Thin and above 900 Black. 100 to 900 pass through as Qt's
// own weight scale, so 700 is QFont::Bold.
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

} // namespace

// ---------------------------------------------------------------------------
// Drawing work

bool Player::countRecord()
{
    // Counts every record and refuses past MaxRecords; also returns false once any earlier charge
    // has refused.
    if (++records > MaxRecords)
        refuse();
    return !refused;
}

double Player::drawingWork(const QRectF& bounds) const
{
    // The accumulated work is scaled to a raster whose longer side is RasterReference: area by the
    // square of the scale, length by the scale. Bounds twice RasterReference thus count a quarter
    // of the area and half the length. Empty or NaN bounds leave only the operation cost.
    const double side = std::max(bounds.width(), bounds.height());
    if (!(side > 0))
        return operationCost;
    const double scale = RasterReference / side;
    return scale * scale * fillArea + StrokeWeight * scale * strokeLength + operationCost;
}

bool Player::chargeDrawing(double area, double length, double cost)
{
    // Totals accumulate over the whole replay; the negated comparison below also refuses a NaN
    // total.
    fillArea += area;
    strokeLength += length;
    operationCost += cost;
    ++operations;
    // Without a view the bounds come from what was drawn, so the work can
    // only be judged at the end of the replay.
    if (!view.isEmpty() && !(drawingWork(view) <= DrawingBudget))
        refuse();
    return !refused;
}

bool Player::chargeElements(qint64 count, double cost)
{
    // Costs that do not depend on the bounds are judged at once.
    operationCost += cost * double(count);
    if (!(operationCost <= DrawingBudget))
        refuse();
    return !refused;
}

double Player::viewDiagonal() const
{
    // With no view, segment lengths are not capped.
    return view.isEmpty() ? std::numeric_limits<double>::infinity() : std::hypot(view.width(), view.height());
}

double Player::visibleArea(const QRectF& outputRect) const
{
    // With no view the whole rectangle counts. A non-finite rectangle counts as the whole view,
    // the most it can cover; otherwise only the part inside the view counts, 0 when it lies
    // outside.
    const QRectF r = outputRect.normalized();
    if (view.isEmpty())
        return r.width() * r.height();
    if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width()) || !std::isfinite(r.height()))
        return view.width() * view.height();
    const QRectF seen = r.intersected(view);
    return seen.width() * seen.height();
}

bool Player::chargeFill(const QRectF& outputRect, double weight)
{
    // weight scales the area (ImageWeight for bitmaps), and each fill costs one OperationCost.
    return chargeDrawing(weight * visibleArea(outputRect), 0, OperationCost);
}

bool Player::chargeShape(const QPainterPath& shape, const QTransform& t, bool filled, const QPen& pen)
{
    // A filled shape charges the view-clipped area of its control-point bounds, which contain the
    // whole shape.
    double area = filled ? visibleArea(t.mapRect(shape.controlPointRect())) : 0;
    double length = 0;
    if (pen.style() != Qt::NoPen) {
        // Each segment is seen at most across the view; curves count their
        // control polygon, which is never shorter than the curve.
        const double diagonal = viewDiagonal();
        const double viewArea = view.isEmpty() ? std::numeric_limits<double>::infinity() : view.width() * view.height();
        // A pen's width is scaled by the square root of the transform's determinant, so width 2
        // under a scale of 3 on both axes gives 6; cosmetic pens add no area.
        const double width = pen.isCosmetic() ? 0 : pen.widthF() * std::sqrt(std::abs(t.determinant()));
        QPointF last;
        for (int i = 0; i < shape.elementCount(); ++i) {
            const QPainterPath::Element e = shape.elementAt(i);
            const QPointF q = t.map(QPointF(e.x, e.y));
            if (!e.isMoveTo()) {
                double d = QLineF(last, q).length();
                if (!(d < diagonal))
                    d = diagonal;
                length += d;
                // Each segment of a wide pen adds length times width, capped at the view area and
                // weighted by WideStrokeWeight.
                if (width > 0) {
                    double wide = d * width;
                    if (!(wide < viewArea))
                        wide = viewArea;
                    area += WideStrokeWeight * wide;
                }
            }
            last = q;
        }
    }
    return chargeDrawing(area, length, OperationCost);
}

// ---------------------------------------------------------------------------
// Shapes and lines

void Player::paintFilled(QPainterPath shape)
{
    // The shape is taken by value so its fill rule can be set from the state.
    shape.setFillRule(state.fillRule);
    const QTransform t = transform();
    if (!isFinite(t) || !chargeShape(shape, t, state.brush.style() != Qt::NoBrush, state.pen))
        return;
    if (apply(true))
        painter->drawPath(shape);
}

void Player::paintOutlined(const QPainterPath& shape)
{
    const QTransform t = transform();
    if (!isFinite(t) || !chargeShape(shape, t, false, state.pen))
        return;
    if (apply(false))
        painter->drawPath(shape);
}

void Player::closedShape(const QPainterPath& shape)
{
    // Inside an open path the shape is kept for strokeAndFill instead of being painted.
    if (pathOpen)
        path.addPath(shape);
    else
        paintFilled(shape);
}

void Player::polygon(const QPolygonF& points)
{
    // Fewer than two points draw nothing.
    if (points.size() < 2)
        return;
    QPainterPath shape;
    shape.addPolygon(points);
    shape.closeSubpath();
    closedShape(shape);
}

void Player::polyPolygon(const QList<QPolygonF>& polygons)
{
    // Polygons with fewer than two points are skipped. The rest become closed subpaths of one
    // shape, so the fill rule applies across them.
    QPainterPath shape;
    for (const QPolygonF& points : polygons) {
        if (points.size() < 2)
            continue;
        shape.addPolygon(points);
        shape.closeSubpath();
    }
    closedShape(shape);
}

void Player::rectangle(const QRectF& box)
{
    QPainterPath shape;
    shape.addRect(box.normalized());
    closedShape(shape);
}

void Player::ellipse(const QRectF& box)
{
    QPainterPath shape;
    shape.addEllipse(box.normalized());
    closedShape(shape);
}

void Player::roundRect(const QRectF& box, const QSizeF& corner)
{
    QPainterPath shape;
    // The corner size holds full ellipse extents, so half of each is the radius; negative values
    // are made positive.
    shape.addRoundedRect(box.normalized(), std::abs(corner.width()) / 2, std::abs(corner.height()) / 2,
                         Qt::AbsoluteSize);
    closedShape(shape);
}

void Player::polyline(const QPolygonF& points)
{
    if (points.size() < 2)
        return;
    if (pathOpen) {
        // Each polyline starts a new subpath in the open path.
        path.moveTo(points.first());
        for (qsizetype i = 1; i < points.size(); ++i)
            path.lineTo(points.at(i));
        return;
    }
    QPainterPath line;
    line.addPolygon(points);
    paintOutlined(line);
}

void Player::lineTo(const QPointF& q)
{
    if (pathOpen) {
        // A line into an empty path starts at the current position.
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

// The 'to' form starts at the current position and takes points in threes from the first. The
// plain form starts at the first point and takes threes after it. Points past the last full three
// are dropped, yet the current position still becomes the last point.
void Player::polyBezier(const QPolygonF& points, bool to)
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
        // The 'to' form continues the path's last subpath instead of starting a new one.
        if (to && path.elementCount() > 0)
            path.connectPath(curve);
        else
            path.addPath(curve);
    } else {
        paintOutlined(curve);
    }
}

void Player::arc(const QRectF& rawBox, const QPointF& start, const QPointF& end, int kind)
{
    const QRectF box = rawBox.normalized();
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    // Angles are taken on the ellipse scaled to a unit circle, with y negated because Qt measures
    // arc angles counter-clockwise while y points down.
    const auto angle = [&](const QPointF& q) {
        return std::atan2(-(q.y() - c.y()) / ry, (q.x() - c.x()) / rx) * 180.0 / M_PI;
    };
    const double a1 = angle(start);
    double sweep = angle(end) - a1;
    const bool neg = transform().determinant() < 0;
    // A mirroring transform flips the drawn direction, so the sweep is positive when the mirroring
    // matches state.clockwise. Going from 0 to 90 degrees that keeps 90; the other way it gives
    // -270.
    if (neg == state.clockwise) {
        while (sweep <= 0)
            sweep += 360;
    } else {
        while (sweep >= 0)
            sweep -= 360;
    }
    QPainterPath shape;
    // kind 2 is a pie closed through the centre, 1 a chord closed across the ends, and 0 an open
    // arc that is only outlined.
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

void Player::strokeAndFill(bool fill, bool stroke)
{
    path.setFillRule(state.fillRule);
    const QTransform t = transform();
    // Without a fill the brush area is not charged; without a stroke no pen is charged or used.
    if (isFinite(t) && chargeShape(path, t, fill && state.brush.style() != Qt::NoBrush,
                                   stroke ? state.pen : QPen(Qt::NoPen))) {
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
    // The path is cleared whether or not it was drawn.
    path = QPainterPath();
}

// Fills a rectangle given in logical units, in output space, as the
// block transfers without a bitmap do.
void Player::fillDestination(const QRectF& destination, const QBrush& brush)
{
    const QTransform t = transform();
    if (!isFinite(t))
        return;
    const QRectF mapped = boundingOf(t, destination);
    if (!chargeFill(mapped))
        return;
    painter->resetTransform();
    // A texture brush also charges its pixel count.
    if (brush.style() == Qt::TexturePattern
        && !chargePixels(qint64(brush.textureImage().width()) * brush.textureImage().height()))
        return;
    painter->fillRect(mapped, brush);
}

void Player::fillRegion(const QPainterPath& region, const QBrush& brush)
{
    // The region is already in output space, so it is charged as it is and filled with the
    // painter's transform reset.
    if (!chargeFill(region.boundingRect()))
        return;
    painter->resetTransform();
    if (brush.style() == Qt::TexturePattern
        && !chargePixels(qint64(brush.textureImage().width()) * brush.textureImage().height()))
        return;
    painter->fillPath(region, brush);
}

void Player::text(const QPointF& reference, const QString& text, const QList<double>& dx, quint32 options,
          const QRectF& rect)
{
    if (text.isEmpty())
        return;
    const QTransform t = transform();
    if (!isFinite(t))
        return;
    const QPointF p = t.map(reference);
    // sx and sy are the lengths the transform gives the unit x and y vectors; the font height is
    // measured along y.
    const double sy = std::hypot(t.m12(), t.m22());
    const double sx = std::hypot(t.m11(), t.m21());
    double h = std::abs(state.fontHeight) * sy;
    // A height near zero falls back to 12 logical units.
    if (h < 0.01)
        h = 12 * sy;
    // No text is taller than the picture it is drawn in: a height far
    // beyond it (a mapping squeezed to nothing in one direction, a huge
    // font) would only make the font engines draw giant glyphs.
    const double limit = view.isEmpty() ? MaxFontPixelSize : 16 * std::max(view.width(), view.height());
    QFont font(state.fontFace);
    font.setPixelSize(fontPixelSize(h * 16, limit));
    font.setWeight(fontWeightFor(state.fontWeight));
    font.setItalic(state.italic);
    font.setUnderline(state.underline);
    font.setStrikeOut(state.strikeOut);
    // A positive height counts the whole cell, so the pixel size is rescaled until ascent plus
    // descent matches. With h 10 the size at 16 times is 160, and a cell of 200 then gives 160 ×
    // 160 / 200 = 128.
    if (state.fontHeight > 0) {
        const QFontMetricsF cell(font);
        const double a = cell.ascent() + cell.descent();
        if (a > 0)
            font.setPixelSize(fontPixelSize(h * 16 * (h * 16) / a, limit));
    }
    const QFontMetricsF metrics(font);
    double w;
    // With per-character advances the width is their sum scaled to output; otherwise it is the
    // measured advance divided by 16 for the font's scale.
    if (!dx.isEmpty()) {
        double sum = 0;
        for (double d : dx)
            sum += d;
        w = sum * sx;
    } else {
        w = metrics.horizontalAdvance(text) / 16;
    }
    double x0 = 0;
    // Alignment bits as tested here: 6 with both bits set centres, and 2 alone right-aligns. For
    // the vertical, 24 with both bits set puts the reference on the baseline, 8 alone on the
    // bottom, and anything else on the top.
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

    // Option 2 fills and option 4 clips the rectangle, both only when it is non-empty. The text is
    // drawn character by character when there is one advance per character.
    const bool hasRect = rect.width() > 0 && rect.height() > 0;
    const bool opaque = hasRect && (options & 2);
    const bool clipped = hasRect && (options & 4);
    const bool apart = dx.size() == text.size();
    const double diagonal = viewDiagonal();
    // The charged box is capped at the view diagonal in each direction, and a per-character draw
    // costs one text operation per character.
    const double boxHeight = std::min((metrics.ascent() + metrics.descent()) / 16, diagonal);
    const double boxWidth = std::min(std::abs(w), diagonal);
    const double area = TextWeight * boxHeight * boxWidth + (opaque ? visibleArea(t.mapRect(rect)) : 0);
    if (!chargeDrawing(area, 0, TextOperationCost * (apart ? double(text.size()) : 1)))
        return;
    // Restoring the painter after a clipped text records the whole clip
    // in the picture once more.
    if (clipped && !chargeClip(5 + (state.clipping ? state.clipPath.elementCount() : 0)))
        return;
    painter->save();
    painter->resetTransform();
    if (opaque)
        painter->fillRect(t.mapRect(rect), state.backgroundColor);
    if (clipped)
        painter->setClipRect(t.mapRect(rect), Qt::IntersectClip);
    painter->translate(p);
    painter->rotate(-state.escapement);
    painter->translate(x0, y0);
    painter->scale(1.0 / 16, 1.0 / 16);
    painter->setFont(font);
    painter->setPen(QPen(state.textColor));
    // Compares the output size, pixelSize/16, with 16 times the view's narrow side.
    const bool outlined =
        !view.isEmpty() && font.pixelSize() / 16.0 > MaxTextToNarrowSide * std::min(view.width(), view.height());
    QPainterPath outlines;
    outlines.setFillRule(Qt::WindingFill);
    const auto draw = [&](const QPointF& at, const QString& s) {
        if (outlined)
            outlines.addText(at, font, s);
        else
            painter->drawText(at, s);
    };
    if (apart) {
        double advance = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Advances are in logical units: times sx they reach output units, and times 16 the
            // font's units.
            draw(QPointF(16 * sx * advance, 0), QString(text.at(i)));
            advance += dx.at(i);
        }
    } else {
        draw(QPointF(0, 0), text);
    }
    if (outlined)
        painter->fillPath(outlines, state.textColor);
    painter->restore();
    // Bit 1 moves the current position to the text's end along the unrotated horizontal, mapped
    // back to logical units.
    if (state.textAlign & 1)
        state.position = t.inverted().map(QPointF(p.x() + w, p.y()));
}

void Player::image(const QImage& img, const QRectF& destination, const QRectF& source, quint32 rop)
{
    if (img.isNull())
        return;
    const QTransform t = transform();
    if (!isFinite(t) || !chargeFill(t.mapRect(destination.normalized()), ImageWeight))
        return;
    // The transform is set before save, so restore keeps it and only undoes the composition mode
    // and the mirroring.
    painter->setTransform(t);
    painter->save();
    // SrcAnd multiplies the bitmap into what is already drawn.
    if (rop == SrcAnd)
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
    // An empty source rectangle takes the whole image.
    const QRectF part = source.width() > 0 && source.height() > 0 ? source : QRectF(img.rect());
    painter->drawImage(target, img, part);
    painter->restore();
}

} // namespace marvolect::metafile
