// The painting pass over a label's objects: texts, graphics, shapes, lines,
// formatting frames and the barcode placeholder. Dashed and dotted outlines
// are built here so that they look the same at every turn and on every device.

#include "render/LabelObjects.h"

#include "render/LabelRenderer.h"
#include "render/LabelText.h"

#include <QFontInfo>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace marvolect {

namespace {

// Paints the document's objects one after another. paintObjects walks them from last to first,
// skips frames, hidden objects and those the pass leaves out, and sets up each one's offset,
// quarter turn, free angle and clip inside a save/restore pair. It then hands the object and its
// precomputed Artwork to paintText, paintBarcode, paintGraphic or paintShape. Patterned outlines
// and lines are built by appendArc and paintStrokeSequence, which place dashes and dots by length
// along a polyline. fillPatterns maps a stored fill index to a Qt hatch, with 0 as a solid fill.
constexpr std::array<Qt::BrushStyle, 7> fillPatterns = {
    Qt::SolidPattern, Qt::BDiagPattern, Qt::FDiagPattern, Qt::CrossPattern,
    Qt::DiagCrossPattern, Qt::HorPattern, Qt::VerPattern,
};

// An index outside the table, negative or from 7 up, gives a solid fill instead of reading past
// the array.
Qt::BrushStyle fillPattern(int index)
{
    if (index < 0 || index >= int(fillPatterns.size()))
        return Qt::SolidPattern;
    return fillPatterns[size_t(index)];
}

// One device pixel in the painter's current system, in its units.
double devicePixel(const QPainter& painter)
{
    // The determinant's square root is the painter's linear scale. At 10 device pixels per unit
    // the determinant is 100, so one pixel is 0.1 units. A degenerate or non-finite transform
    // gives 0.01, so callers never get zero or infinity as a pixel width.
    const double s = std::sqrt(std::abs(painter.deviceTransform().determinant()));
    if (s > 0 && std::isfinite(s))
        return 1 / s;
    return 0.01;
}

// A fill brush whose hatching turns with the object while its pattern
// pixels keep the size of device pixels.
QBrush fillBrush(QPainter& painter, const QColor& colour, Qt::BrushStyle style)
{
    QBrush brush(colour, style);
    if (style != Qt::SolidPattern) {
        const double px = devicePixel(painter);
        // With non-cosmetic patterns the pattern follows the painter's transform, so it turns with
        // the object. Scaling it by one device pixel turns each pattern pixel back into one device
        // pixel. The hint stays set until the caller restores the painter.
        painter.setRenderHint(QPainter::NonCosmeticBrushPatterns, true);
        brush.setTransform(QTransform::fromScale(px, px));
    }
    return brush;
}

bool isHidden(const EtkObject& object)
{
    if (!object.printVisible || object.conditionHidden)
        return true;
    // A counter-mode object (dataMode 1) whose counter repeats zero times or fewer prints nothing.
    // An object without a counter is not hidden by this rule.
    return object.dataMode == 1 && object.counter && object.counter->counterRepeat <= 0;
}

// An oval, a rounded rectangle (radius > 0) or a rectangle.
void drawBox(QPainter& painter, const QRectF& box, bool oval, double radius)
{
    if (oval)
        painter.drawEllipse(box);
    else if (radius > 0)
        painter.drawRoundedRect(box, radius, radius, Qt::AbsoluteSize);
    else
        painter.drawRect(box);
}

// The frame is drawn at its offset from an editor drag, with a zero-width (one device pixel)
// dotted pen.
void paintFrame(QPainter& painter, const EtkObject& frame, const QPointF& d)
{
    painter.save();
    QPen pen(frame.foreground, 0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(frame.x + d.x(), frame.y + d.y(), frame.width, frame.height));
    painter.translate(frame.x + d.x(), frame.y + d.y());
    // Its number is drawn in 1/64 units. A 109-pixel font becomes about 1.7 units high, and the
    // baseline at -12.8 sits 0.2 units above the frame's top edge.
    painter.scale(1.0 / 64, 1.0 / 64);
    QFont font;
    font.setPixelSize(109);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(0, -12.8), QString::number(frame.frameNumber));
    painter.restore();
}

void paintShape(QPainter& painter, const EtkObject& object, double w, double h)
{
    const bool oddTurn = (object.rotation / 90) % 2 != 0;
    // Qt's own pens and brushes are enough when the outline is solid, runs in no direction and has
    // no rounded corners. The shape must also be unfilled, or have an opaque fill that is a line,
    // unpatterned or not at a quarter or three-quarter turn. Every other case is built by hand
    // below.
    const bool plain = object.strokeStyle == 0 && object.lineDirection == 0 && !(object.cornerRadiusMm > 0)
        && (!object.filled
            || (object.fillOpacity >= 100
                && (object.shapeType == 1 || object.shapeFillPattern == 0 || !oddTurn)));
    if (plain) {
        const double penWidth = std::max(object.strokeMm, 0.01);
        painter.setPen(QPen(object.foreground, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (object.shapeType == 1)
            painter.setBrush(object.foreground);
        else if (object.filled)
            painter.setBrush(fillBrush(painter, object.background, fillPattern(object.shapeFillPattern)));
        else
            painter.setBrush(Qt::NoBrush);
        // A box with no width or height is drawn as a line from corner to corner, so a zero-width
        // box becomes a vertical line.
        if (!(w > 0) || !(h > 0)) {
            painter.drawLine(QPointF(0, 0), QPointF(w, h));
            return;
        }
        // The box is inset by half the pen width so the stroke stays inside it, but by no more
        // than half the smaller side. With w=10, h=4 and pen 1, the box drawn is (0.5, 0.5, 9, 3).
        const double e = std::min(std::min(w, h) / 2, penWidth / 2);
        drawBox(painter, QRectF(e, e, w - 2 * e, h - 2 * e), object.shapeType == 2, 0);
        return;
    }

    const double px = devicePixel(painter);
    // A set stroke is widened to at least one device pixel so it stays visible. A stroke of 0 or
    // less stays 0.
    const double stroke = object.strokeMm > 0 ? std::max(object.strokeMm, px) : 0;

    if (object.shapeType == 1) {
        // Stroke style 3 draws no line at all.
        if (object.strokeStyle == 3)
            return;
        double wl = w;
        double hl = h;
        double t;
        // A line box thinner than a device pixel on one side gets that side widened to one pixel,
        // and the line is one pixel thick. Otherwise the thickness is the smaller side, capped by
        // a set stroke. For w=20, h=0.3, px=0.1 and stroke 0.5: t=0.3.
        if (w <= px) {
            wl = px;
            hl = std::max(h, px);
            t = px;
        } else if (h <= px) {
            hl = px;
            t = px;
        } else {
            t = std::min(w, h);
        }
        if (stroke > 0)
            t = std::min(t, stroke);
        // The end points are pulled in by half the thickness so the flat-capped line stays inside
        // the box.
        const double hx = std::min(t, wl) / 2;
        const double hy = std::min(t, hl) / 2;
        QPointF a;
        QPointF b;
        // The low three bits choose the line. 0 runs through the middle along the longer side, 1
        // is horizontal, 2 is vertical, 4 rises from bottom left to top right, and any other value
        // falls from top left to bottom right. Bit 8 swaps the ends, so the pattern starts from
        // the other end.
        switch (object.lineDirection & 7) {
        case 0:
            if (wl >= hl) {
                a = {0, hl / 2};
                b = {wl, hl / 2};
            } else {
                a = {wl / 2, 0};
                b = {wl / 2, hl};
            }
            break;
        case 1:
            a = {hx, hl / 2};
            b = {wl - hx, hl / 2};
            break;
        case 2:
            a = {wl / 2, hy};
            b = {wl / 2, hl - hy};
            break;
        case 4:
            a = {hx, hl - hy};
            b = {wl - hx, hy};
            break;
        default:
            a = {hx, hy};
            b = {wl - hx, hl - hy};
            break;
        }
        if (object.lineDirection & 8)
            std::swap(a, b);
        paintStrokeSequence(painter, {a, b}, QTransform(), t, object.strokeStyle, object.foreground, true);
        return;
    }

    const double m = std::min(w, h);
    // Past this point only rectangles (0) and ovals (2) are drawn. A box with no area draws
    // nothing.
    if (!(m > 0) || (object.shapeType != 0 && object.shapeType != 2))
        return;
    const bool oval = object.shapeType == 2;
    // The corner radius is capped at half the smaller side. A negative radius, or an oval, gives
    // square corners here.
    const double r = (!oval && object.cornerRadiusMm >= 0) ? std::min(m / 2, object.cornerRadiusMm) : 0;

    if (object.filled) {
        QColor colour = object.background;
        if (object.fillOpacity < 100)
            colour.setAlpha(std::clamp((object.fillOpacity * 255 + 50) / 100, 0, 255));
        int pattern = object.shapeFillPattern;
        // At a quarter turn, diagonal hatches swap with each other and horizontal hatches swap
        // with vertical ones. After the turn, each hatch then shows the direction it was stored
        // with.
        if (oddTurn) {
            static constexpr int swapped[7] = {0, 2, 1, 3, 4, 6, 5};
            if (pattern >= 0 && pattern <= 6)
                pattern = swapped[pattern];
        }
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(
            fillBrush(painter, colour, pattern >= 1 && pattern <= 6 ? fillPattern(pattern) : Qt::SolidPattern));
        drawBox(painter, QRectF(0, 0, w, h), oval, r);
        painter.restore();
    }

    if (object.strokeStyle == 3)
        return;
    // The outline width is the stroke capped at the smaller side, but at least one device pixel,
    // so a zero stroke still draws a hairline. The inset e leaves an inner box at least one pixel
    // across.
    const double wo = std::max(std::min(m, stroke), px);
    double e = std::min((m - px) / 2, wo / 2);
    if (!(e > 0))
        e = 0;
    const double mi = m - 2 * e;
    const double ri = std::min(mi / 2, r);

    if (object.strokeStyle == 0) {
        painter.save();
        painter.setPen(QPen(object.foreground, wo, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // A solid outline uses a round-joined pen on the inset box, with the corner radius reduced
        // to fit the inner box.
        drawBox(painter, QRectF(e, e, w - 2 * e, h - 2 * e), oval, ri);
        painter.restore();
        return;
    }

    // Built in the box as seen on the page, so the pattern starts at the
    // same visible place whatever the turn.
    const QTransform turn = quarterTurn(object.rotation, w, h);
    // For a quarter or three-quarter turn the page box is h wide and w tall. The path is laid out
    // in that box, then mapped back with the inverse turn.
    const bool even = object.rotation % 180 == 0;
    const double pw = even ? w : h;
    const double ph = even ? h : w;
    const double left = e;
    const double top = e;
    const double right = pw - e;
    const double bottom = ph - e;
    QList<QPointF> points;
    if (oval) {
        // The whole ellipse is sampled at one-device-pixel tolerance, starting at its rightmost
        // point.
        appendArc(points, QPointF((left + right) / 2, (top + bottom) / 2), (right - left) / 2,
                  (bottom - top) / 2, 0, 2 * M_PI, px);
    } else if (ri > 0) {
        // The rounded rectangle starts just after the top-left corner and runs clockwise through
        // the four corner arcs. It ends on its start point to close the path.
        points.append(QPointF(left + ri, top));
        appendArc(points, QPointF(right - ri, top + ri), ri, ri, -M_PI / 2, 0, px);
        appendArc(points, QPointF(right - ri, bottom - ri), ri, ri, 0, M_PI / 2, px);
        appendArc(points, QPointF(left + ri, bottom - ri), ri, ri, M_PI / 2, M_PI, px);
        appendArc(points, QPointF(left + ri, top + ri), ri, ri, M_PI, 3 * M_PI / 2, px);
        points.append(QPointF(left + ri, top));
    } else {
        points = {QPointF(left, top), QPointF(right, top), QPointF(right, bottom), QPointF(left, bottom),
                  QPointF(left, top)};
    }
    paintStrokeSequence(painter, points, turn.inverted(), wo, object.strokeStyle, object.foreground, false);
}

} // namespace

void drawTextLine(QPainter& painter, const QPointF& baseline, const QString& text)
{
    // The raster engine keeps glyphs whose device area is below 64 x 64
    // pixels as bitmaps; a glyph stretched far in one direction would need a
    // bitmap too long for its glyph cache, which then crashes. Such glyphs
    // are filled as outlines instead.
    constexpr double cachedArea = 64 * 64;
    constexpr double longestCached = 4096;
    const QFont font = painter.font();
    const QTransform device = painter.deviceTransform();
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    const double reach = pixels * std::max(std::hypot(device.m11(), device.m12()), std::hypot(device.m21(), device.m22()));
    // The text is drawn normally unless both hold: the glyph's device area is under the cache
    // limit and one glyph direction reaches past 4096 pixels. A 10-pixel font scaled 500 by 0.01
    // has an area of 500 and a reach of 5000, so it is filled as an outline. pixelSize() is -1 for
    // a font set in points, which is why QFontInfo is used.
    if (!(pixels * pixels * std::abs(device.determinant()) < cachedArea) || !(reach > longestCached)) {
        painter.drawText(baseline, text);
        return;
    }
    QPainterPath outline;
    outline.addText(baseline, font, text);
    painter.fillPath(outline, painter.pen().brush());
}

// The box is turned counterclockwise on the page and moved back to the origin. At 90 the point (x,
// y) becomes (y, w - x), so the turned box spans h across and w down. With w=30, the corner (30,
// 0) lands at (0, 0).
QTransform quarterTurn(int rotation, double w, double h)
{
    QTransform t;
    if (rotation == 180)
        t.translate(w, h);
    else if (rotation == 270)
        t.translate(h, 0);
    else if (rotation == 90)
        t.translate(0, w);
    t.rotate(-rotation);
    return t;
}

// A description falls back in this order: the object's label, then the first 40 characters of its
// text if they are not blank, then the kind's letter and the object's number. A kind outside the
// letter table shows '?'.
QString objectDescription(const EtkObject& object)
{
    if (!object.label.isEmpty())
        return object.label;
    const QString text = object.text.left(40);
    if (!text.trimmed().isEmpty())
        return text;
    // Without a name or a text (a graphic from elsewhere carries no file
    // name) the message still says which object: its file letter and number.
    static constexpr char letters[] = {'T', 'B', 'G', 'O', 'F'};
    const auto kind = qsizetype(object.kind);
    const QChar letter = kind >= 0 && kind < qsizetype(std::size(letters)) ? QLatin1Char(letters[kind]) : QLatin1Char('?');
    return letter + QString::number(object.number);
}

void appendArc(QList<QPointF>& points, const QPointF& centre, double radiusX, double radiusY,
               double startAngle, double endAngle, double tolerance)
{
    // The segment count grows with the square root of radius over tolerance. For radius 10 and
    // tolerance 0.1, root is about 7.07, so a quarter arc takes ceil(11.1) = 12 segments and 13
    // points. The count is held to 4..4096. Both ends are appended, so joined arcs repeat a point,
    // which paintStrokeSequence drops.
    const double ratio = std::max(radiusX, radiusY) / tolerance;
    const double root = (ratio > 0 && std::isfinite(ratio)) ? std::sqrt(ratio / 2) : 0;
    double count = std::ceil(root * (endAngle - startAngle));
    if (!std::isfinite(count))
        count = 4096;
    const int n = int(std::clamp(count, 4.0, 4096.0));
    for (int k = 0; k <= n; ++k) {
        const double theta = startAngle + k * (endAngle - startAngle) / n;
        points.append(centre + QPointF(std::cos(theta) * radiusX, std::sin(theta) * radiusY));
    }
}

void paintStrokeSequence(QPainter& painter, const QList<QPointF>& points, const QTransform& toPainter,
                         double width, int style, const QColor& colour, bool centred)
{
    if (points.isEmpty())
        return;
    // Points closer than 1e-9 to the last kept point are dropped. lengths holds the running
    // distance up to each kept point, which is used to place pieces by length.
    QList<QPointF> taken;
    QList<double> lengths;
    taken.append(points.first());
    lengths.append(0);
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF step = points.at(i) - taken.last();
        const double distance = std::hypot(step.x(), step.y());
        if (distance > 1e-9) {
            taken.append(points.at(i));
            lengths.append(lengths.last() + distance);
        }
    }
    if (taken.size() < 2)
        return;

    painter.save();
    double pieceLength;
    double start;
    // Style 2 draws dots as filled circles one width across, spaced two widths apart. Other
    // patterned styles draw dashes two widths long with a gap of one width.
    if (style == 2) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        pieceLength = width;
        start = centred ? width / 2 : 0;
    } else {
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // Style 0 draws one solid line from the first point to the last, which fits only a
        // straight sequence.
        if (style == 0) {
            painter.drawLine(toPainter.map(taken.first()), toPainter.map(taken.last()));
            painter.restore();
            return;
        }
        pieceLength = 2 * width;
        // Centred dashes start one width before the path, so the line begins and ends with half a
        // dash. At width 1 the dashes cover 0..1, 2..4, 5..7.
        start = centred ? -width : 0;
    }

    const double total = lengths.last();
    // The step is at least a hundred-thousandth of the total length, so no path makes more than
    // about 100000 pieces.
    const double step = std::max(total / 100000, width + pieceLength);
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(total)) {
        painter.restore();
        return;
    }
    // The segment (index of its first point) that holds a length.
    auto segmentAt = [&](double length) {
        // upper_bound finds the first running length beyond the one asked for. One before it
        // starts the segment. Clamping keeps the end of the path in the last segment.
        const auto it = std::upper_bound(lengths.cbegin(), lengths.cend(), length);
        const qsizetype index = qsizetype(it - lengths.cbegin()) - 1;
        return std::clamp<qsizetype>(index, 0, taken.size() - 2);
    };
    auto pointAt = [&](qsizetype segment, double length) {
        const double from = lengths.at(segment);
        const double span = lengths.at(segment + 1) - from;
        const double f = span > 0 ? (length - from) / span : 0;
        return taken.at(segment) + (taken.at(segment + 1) - taken.at(segment)) * f;
    };

    for (qint64 k = 0;; ++k) {
        const double position = start + double(k) * step;
        if (!(position < total))
            break;
        const double a = std::max(position, 0.0);
        // Pieces are clipped to the path, so a last dot that runs past the end is drawn smaller.
        const double b = std::min(position + pieceLength, total);
        if (style == 2) {
            const double middle = (a + b) / 2;
            const QPointF c = toPainter.map(pointAt(segmentAt(middle), middle));
            const double radius = (b - a) / 2;
            painter.drawEllipse(c, radius, radius);
            continue;
        }
        const qsizetype sa = segmentAt(a);
        const qsizetype sb = segmentAt(b);
        QPolygonF piece;
        piece.append(toPainter.map(pointAt(sa, a)));
        // A dash keeps every corner point between its two ends, so it bends around corners with a
        // round join instead of cutting across them.
        for (qsizetype i = sa + 1; i <= sb; ++i)
            piece.append(toPainter.map(taken.at(i)));
        piece.append(toPainter.map(pointAt(sb, b)));
        painter.drawPolyline(piece);
    }
    painter.restore();
}

void LabelRenderer::paintText(QPainter& painter, const EtkObject& object, const Artwork& artwork, double w,
                              double h, bool clip) const
{
    // A negative fit mode draws as mode 1, and modes above 4 as mode 3. Modes 0, 1 and 2 place
    // each line centred, left or right. Modes 3 and 4 stretch each line to the width.
    int mode = object.textFitMode >= 0 ? object.textFitMode : 1;
    if (mode > 4)
        mode = 3;
    const bool fitted = object.textFitMode >= 0;
    const TextArea area = textFrame(object, QSizeF(w, h));
    const QRectF box(0, 0, w, h);
    const FittedText& text = artwork.text;
    // A single line is clipped in its own coordinates: a PDF page takes down
    // every change of clip or transform, and so gets one instead of two.
    const bool clipLine = clip && !object.inverse && text.lines.size() == 1;
    if (clip && !clipLine)
        painter.setClipRect(box, Qt::IntersectClip);
    if (object.inverse)
        painter.fillRect(box, object.foreground);

    if (!artwork.textFitted || !(text.height > 0))
        return;
    double v = area.height / text.height;
    // The vertical scale shrinks the text to fit the height: area 10 and text 20 give 0.5. It
    // grows the text only in mode 4 or with height fitting.
    if (mode != 4 && !object.textHeightFit)
        v = std::min(v, 1.0);
    double widest = 0;
    for (const TextLine& line : text.lines)
        widest = std::max(widest, line.width);
    // Unfitted text scales every line by one factor, set by the widest line, or by the area's
    // stretch when either width is unknown.
    const double freeFactor = (area.width > 0 && widest > 0) ? area.width / widest : area.stretch;

    // Each line's transform is set at once rather than stepped to and
    // restored: a PDF page takes down every step with the pen again.
    QTransform base = painter.transform();
    base.translate(area.marginX, area.marginY);
    base.scale(1.0 / 64, 1.0 / 64);
    painter.setTransform(base);
    painter.setFont(text.font);
    painter.setPen(object.inverse ? object.background : object.foreground);

    const double ascent = text.ascent;
    const double lineHeight = text.lineHeight;
    // Free room below the text sets how far it may sit down. Modes 0-2 start at the text offset,
    // in 64ths, within that room. Modes 3 and 4 start at the top.
    double y = std::max(0.0, area.height - text.height * v);
    if (mode <= 2)
        y = std::min(object.textOffsetMm * 64, y);
    else
        y = 0;

    double earlier = 0; // widest earlier line of the paragraph
    for (const TextLine& line : text.lines) {
        if (line.width > 0) {
            double factor;
            double x = 0;
            if (mode >= 3) {
                double reference = line.width;
                // A paragraph's last line is stretched against its widest earlier line, or the
                // widest of all when it stands alone, so a short last line is not blown up. With
                // earlier 100, last 40 and area 200, the factor is 2 and the line takes 80.
                if (line.paragraphEnd)
                    reference = std::max(line.width, earlier > 0 ? earlier : widest);
                factor = area.width / reference;
            } else {
                factor = fitted ? std::min(area.width / line.width, area.stretch) : freeFactor;
                const double room = std::max(0.0, area.width - line.width * factor);
                x = mode == 0 ? room / 2 : mode == 2 ? room : 0;
            }
            QTransform transform = base;
            transform.translate(x, y);
            transform.scale(factor, v);
            painter.setTransform(transform);
            if (clipLine) {
                // The line's coordinates only scale and move those of the
                // box, so the box stays a rectangle in them.
                QTransform inBox;
                inBox.translate(area.marginX, area.marginY);
                inBox.scale(1.0 / 64, 1.0 / 64);
                inBox.translate(x, y);
                inBox.scale(factor, v);
                bool invertible = false;
                const QTransform toLine = inBox.inverted(&invertible);
                // A zero scale makes the line transform singular, and the line is then clipped to
                // nothing.
                painter.setClipRect(invertible ? toLine.mapRect(box) : QRectF(), Qt::IntersectClip);
            }
            drawTextLine(painter, QPointF(0, ascent), line.text);
        }
        // The widest earlier line resets after each paragraph end.
        earlier = line.paragraphEnd ? 0 : std::max(earlier, line.width);
        y += lineHeight * area.lineSpacing * v;
    }
    painter.setTransform(base);
}

void LabelRenderer::paintGraphic(QPainter& painter, const EtkObject& object, const Artwork& artwork, double w,
                                 double h) const
{
    const QImage& image = artwork.image;
    const QSizeF box(w, h);
    auto centred = [&](const QSizeF& size) {
        return QRectF(QPointF((w - size.width()) / 2, (h - size.height()) / 2), size);
    };
    // Bit 4 backs the picture with white: only under the fitted picture in scaling mode 1,
    // otherwise the whole box. Bits 1 and 2 mirror across and down.
    const bool white = object.imageOptions & 4;
    if (white) {
        if (object.imageScaling == 1) {
            if (!image.isNull())
                painter.fillRect(centred(QSizeF(image.size()).scaled(box, Qt::KeepAspectRatio)), Qt::white);
        } else {
            painter.fillRect(QRectF(0, 0, w, h), Qt::white);
        }
    }
    if (image.isNull())
        return;

    const int mirror = object.imageOptions & 3;
    if (mirror == 3) {
        painter.translate(w, h);
        painter.scale(-1, -1);
    } else if (mirror == 2) {
        painter.translate(0, h);
        painter.scale(1, -1);
    } else if (mirror == 1) {
        painter.translate(w, 0);
        painter.scale(-1, 1);
    }

    // Qt's PDF writer makes a JPEG of every colour picture unless asked not
    // to: line art would blur at its edges.
    if (artwork.lossless)
        painter.setRenderHint(QPainter::LosslessImageRendering);

    // Scaling 0 stretches to the box, 1 fits inside it keeping the aspect ratio, and 2 fills it
    // keeping the aspect ratio. The overflow from mode 2 is clipped by paintObjects.
    QSizeF target = box;
    if (object.imageScaling == 1)
        target = QSizeF(image.size()).scaled(box, Qt::KeepAspectRatio);
    else if (object.imageScaling == 2)
        target = QSizeF(image.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
    const QRectF rect = centred(target);

    if (white) {
        painter.drawImage(rect, image);
        return;
    }
    const QPaintEngine* engine = painter.paintEngine();
    if (engine && engine->hasFeature(QPaintEngine::BlendModes)) {
        // Multiply lets what lies below show through the white of the picture.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.drawImage(rect, image);
        return;
    }
    // Without blend modes pure white is left out.
    QImage copy = image.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < copy.height(); ++row) {
        auto* pixels = reinterpret_cast<QRgb*>(copy.scanLine(row));
        for (int col = 0; col < copy.width(); ++col) {
            // Alpha is masked out of the test, so every pixel whose colour is pure white becomes
            // fully transparent.
            if ((pixels[col] & 0x00FFFFFFu) == 0x00FFFFFFu)
                pixels[col] = 0;
        }
    }
    painter.drawImage(rect, copy);
}

void LabelRenderer::paintObjects(QPainter& painter, bool showFrames, bool editor, PrintObjects objects,
                                 double passDpi, const EditorDrag* drag) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);

    // The background is painted in the editor or when the document prints it, but never on the
    // pass for repeated objects.
    if (!m_background.isNull() && (editor || m_document.backgroundPrint) && objects != RepeatedObjects)
        paintBackground(painter);

    const QList<EtkObject>& list = m_document.objects;
    // The list is walked from last to first, so the first object is painted on top.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const EtkObject& object = list.at(i);
        QPointF d;
        if (drag) {
            if (drag->hidden.contains(i))
                continue;
            if (i < drag->offsets.size())
                d = drag->offsets.at(i);
        }
        if (object.kind == ObjectKind::Frame) {
            if (showFrames)
                paintFrame(painter, object, d);
            continue;
        }
        if (isHidden(object) && !editor)
            continue;
        if (objects == RepeatedObjects && !object.repeatOnSheet)
            continue;
        // A pass for repeated objects takes only those that repeat on the sheet. Any pass other
        // than AllObjects leaves them out.
        if (objects != AllObjects && objects != RepeatedObjects && object.repeatOnSheet)
            continue;

        painter.save();
        // An object at a free angle inside a frame is clipped to that frame. The clip is inset by
        // a quarter of the frame's side on each edge, but by no more than 1.5.
        if (object.angleDeg != 0 && object.frameIndex > 0) {
            for (const EtkObject& frame : list) {
                if (frame.kind != ObjectKind::Frame || frame.frameNumber != object.frameIndex)
                    continue;
                const double dx = std::min(frame.width / 4, 1.5);
                const double dy = std::min(frame.height / 4, 1.5);
                const QRectF clip = QRectF(frame.x, frame.y, frame.width, frame.height)
                                        .adjusted(dx, dy, -dx, -dy)
                                        .translated(d);
                painter.setClipRect(clip, Qt::IntersectClip);
                break;
            }
        }
        const double w = object.storedWidth;
        const double h = object.storedHeight;
        // The object is moved to its place first, then given its quarter turn, then its free
        // angle.
        painter.translate(object.x + d.x(), object.y + d.y());
        if (object.rotation != 0)
            painter.setTransform(quarterTurn(object.rotation, w, h), true);
        if (object.angleDeg != 0)
            painter.rotate(object.angleDeg);
        // Fitted text, fill-scaled graphics and objects in a frame are clipped to their box. Text
        // sets its own clip in paintText.
        const bool clip = w > 0 && h > 0
                          && (object.frameIndex > 0 || (object.kind == ObjectKind::Text && object.textFitMode >= 0)
                              || (object.kind == ObjectKind::Graphic && object.imageScaling == 2));
        if (clip && object.kind != ObjectKind::Text)
            painter.setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);

        std::optional<Artwork> none;
        // Objects beyond the artwork list get an empty Artwork, held in the optional for this pass
        // through the loop.
        const Artwork& artwork = i < m_artwork.size() ? m_artwork.at(i) : none.emplace();
        switch (object.kind) {
        case ObjectKind::Text:
            paintText(painter, object, artwork, w, h, clip);
            break;
        case ObjectKind::Barcode:
            // In the editor, a barcode with text but no bars worked out is shown as a red crossed
            // box.
            if (editor && artwork.bars.isEmpty() && artwork.barRects.isEmpty() && !object.text.isEmpty() && w > 0 && h > 0) {
                painter.setPen(QPen(QColor(220, 0, 0), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(QRectF(0, 0, w, h));
                painter.drawLine(QPointF(0, 0), QPointF(w, h));
                painter.drawLine(QPointF(w, 0), QPointF(0, h));
            } else {
                paintBarcode(painter, object, artwork, passDpi);
            }
            break;
        case ObjectKind::Graphic:
            paintGraphic(painter, object, artwork, w, h);
            break;
        case ObjectKind::Shape:
            paintShape(painter, object, w, h);
            break;
        default:
            break;
        }
        painter.restore();
    }
}

} // namespace marvolect
