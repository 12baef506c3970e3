// Barcode layout: zint's vector output (two units per module) placed into
// the object's own box, shared between the bars and the human-readable text.

#include "render/BarcodeLayout.h"

#include "render/BarcodeTypes.h"
#include "render/LabelText.h"
#include "render/ZintCompat.h"

#include <QFontMetricsF>

#include <cmath>
#include <cstring>

namespace marvolect {

namespace {

// Caption height when the object sets none, the margin around an own caption, and the smallest
// caption size.
constexpr double kDefaultTextMm = 2.5;
constexpr double kOwnMargin = 0.15;
constexpr double kMinTextMm = 0.05;

// Library uses zint's own text positions (EAN types only); Above and Below place the program's own
// caption lines.
enum class TextMode { None, Library, Above, Below };

// Measures line widths in mm at one caption size.
class CaptionMeasure
{
public:
    CaptionMeasure(const EtkObject& object, double sizeMm)
        : m_metrics(fontFor(object, sizeMm))
    {
    }
    // The font metric is divided by 64 to give millimetres; the fitted advance stored later
    // multiplies it back by 64.
    double width(const QString& text) const { return m_metrics.horizontalAdvance(text) / 64.0; }

private:
    QFontMetricsF m_metrics;
};

QString vectorText(const zint_vector_string& string)
{
    // A null text gives an empty string; a negative length is replaced by the C string's length.
    const auto* text = reinterpret_cast<const char*>(string.text);
    if (!text)
        return {};
    const qsizetype length = string.length >= 0 ? string.length : qsizetype(std::strlen(text));
    return QString::fromUtf8(text, length);
}

QStringList splitCaptionLines(QString text)
{
    // CRLF and a lone CR both become LF, so "a\r\nb\rc" splits into three lines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text.split(u'\n');
}

// Breaks lines at character positions so that none is wider than maxWidth;
// false when a single character is already wider.
bool wrapLines(const QStringList& lines, const CaptionMeasure& measure, double maxWidth, QStringList& wrapped)
{
    wrapped.clear();
    for (const QString& line : lines) {
        qsizetype start = 0;
        // Each segment grows one character at a time and is measured after every step. When it
        // overflows, it is cut before the last character added; an empty line still appends one
        // empty entry.
        for (qsizetype end = 1; end <= line.size(); ++end) {
            if (measure.width(line.mid(start, end - start)) > maxWidth) {
                const qsizetype cut = end - 1;
                if (cut == start)
                    return false;
                wrapped.append(line.mid(start, cut - start));
                start = cut;
            }
        }
        wrapped.append(line.mid(start));
    }
    return true;
}

// Size and lines of two-dimensional captions: wrapped to the box width and
// shrunk by quarters until they take at most half the box height.
double fitTwoDimensionalCaption(const EtkObject& object, double width, double height, double size,
                                QStringList& lines)
{
    // Each pass wraps to the box width and checks that lines × size fit half the height. Example:
    // H = 20 allows 10 mm, so two lines at 7.5 mm fail (15), and 5.625 mm passes (11.25 > 10 fails
    // again, 4.22 mm passes). Once below the floor, the unwrapped lines return at 0.05 mm.
    if (size < kMinTextMm)
        return kMinTextMm;
    const QStringList split = lines;
    for (;;) {
        QStringList wrapped;
        const bool fits = wrapLines(split, CaptionMeasure(object, size), width, wrapped);
        if (fits && wrapped.size() * size <= 0.5 * height) {
            lines = wrapped;
            return size;
        }
        size *= 0.75;
        if (size < kMinTextMm) {
            lines = split;
            return kMinTextMm;
        }
    }
}

void addHexagon(QPainterPath& path, QPointF centre, double radius, double rotationDeg)
{
    QPolygonF corners;
    for (int k = 0; k < 6; ++k) {
        // Corners lie 60° apart starting 90° past the rotation, so rotation 0 puts a corner
        // straight up; y is subtracted because painter y grows downward.
        const double theta = (rotationDeg + 90.0 + k * 60.0) * M_PI / 180.0;
        corners << QPointF(centre.x() + radius * std::cos(theta), centre.y() - radius * std::sin(theta));
    }
    path.addPolygon(corners);
    path.closeSubpath();
}

} // namespace

void layoutBarcode(const EtkObject& object, const zint_symbol& symbol, const QString& readableText,
                   LabelRenderer::Artwork& artwork)
{
    const int type = object.barcodeType;
    const bool twoD = isTwoDimensionalBarcodeType(type);
    const double W = object.storedWidth;
    const double H = object.storedHeight;
    const zint_vector& vector = *symbol.vector;
    const double vw = vector.width;
    const double vh = vector.height;
    // The vector has two units per module, so this is the module width in mm, e.g. W = 40 and vw =
    // 200 give 0.4 mm.
    const double M = 2.0 * W / vw;
    const double T = object.barcodeTextHeightMm > 0 ? object.barcodeTextHeightMm : kDefaultTextMm;

    TextMode mode = TextMode::None;
    // EAN types use zint's text whatever the display value; other types put the caption above for
    // 1 and below for any other non-zero value.
    if (object.barcodeDisplay != 0) {
        if (isEanBarcodeType(type))
            mode = TextMode::Library;
        else
            mode = object.barcodeDisplay == 1 ? TextMode::Above : TextMode::Below;
    }
    const bool own = mode == TextMode::Above || mode == TextMode::Below;

    QStringList lines;
    if (own) {
        QString text = readableText;
        if (text.isEmpty())
            text = (type == 6 || twoD) ? object.text : zintReadableText(symbol);
        lines = twoD ? splitCaptionLines(text) : QStringList{text};
    }

    double size = 0;
    double margin = 0;
    double band = 0;
    double measuredPx = 0; // the single line's advance when measured at its final size
    if (mode == TextMode::Library) {
        // Library text is at most 40% of the height and takes one module as margin.
        size = qMin(0.4 * H, T);
        margin = M;
    } else if (own && !twoD) {
        margin = kOwnMargin;
        // In width mode 0, size starts at half the height less 0.3 mm, capped at T, then shrinks
        // in proportion to fit W - 0.3. Example: T = 2.5, room 19.7 and a 30 mm line give about
        // 1.64 mm. A line that already fits keeps its measured advance so it is not measured
        // again.
        if (object.barcodeTextWidthMode == 0) {
            size = qMin(qMax(H / 2 - 0.3, kMinTextMm), T);
            const double room = W - 0.3;
            if (room > 0) {
                const double lineWidth = CaptionMeasure(object, size).width(lines.value(0));
                if (lineWidth > room)
                    size = qMax(size * room / lineWidth, kMinTextMm);
                else
                    measuredPx = lineWidth * 64;
            }
        } else {
            size = qMin(0.4 * H, T);
        }
    } else if (own) {
        margin = kOwnMargin;
        size = fitTwoDimensionalCaption(object, W, H, qMin(0.5 * H, T), lines);
    }
    if (mode != TextMode::None) {
        const qsizetype n = qMax<qsizetype>(lines.size(), 1);
        // The band is lines × size plus two margins, at most half the height; e.g. one 2.5 mm line
        // gives 2.8 mm.
        band = qMin(0.5 * H, double(n) * size + 2 * margin);
    }
    const double barsH = H - band;
    artwork.captionSizeMm = mode == TextMode::None ? 0 : size;

    double xScale = W / vw;
    double yScale = barsH / vh;
    double xOff = 0;
    double yTop = mode == TextMode::Above ? band : 0;

    artwork.symbolArea = QRectF();
    // Two-dimensional symbols get one scale for both axes and are centred in the bar area. Type 29
    // in any rendering mode but 1 is stretched over the whole area like linear codes.
    if (twoD) {
        if (type == 29 && object.barcodeRenderingMode != 1) {
            artwork.symbolArea = QRectF(0, yTop, W, barsH);
        } else {
            const double s = qMin(xScale, yScale);
            artwork.symbolArea = QRectF((W - vw * s) / 2, yTop + (barsH - vh * s) / 2, vw * s, vh * s);
            xOff = artwork.symbolArea.x();
            yTop = artwork.symbolArea.y();
            xScale = yScale = s;
        }
    }
    // Two vector units per module, measured along x after any uniform scaling.
    artwork.moduleMm = 2 * xScale;

    // Rectangles alone are painted one by one, far faster than a path, and
    // kept without one: a path of them would cost each prepared label 4 KB.
    const bool rectsOnly = !vector.hexagons && !vector.circles;
    QPainterPath bars;
    // An empty path takes no memory until its fill rule is set.
    if (!rectsOnly)
        bars.setFillRule(Qt::WindingFill);
    QList<QRectF> rects;
    qsizetype count = 0;
    // The list is counted first so the rectangles are reserved in one allocation.
    for (const zint_vector_rect* r = vector.rectangles; r; r = r->next)
        ++count;
    rects.reserve(count);
    const double symbolBottom = 2.0 * symbol.height; // in vector units
    for (const zint_vector_rect* r = vector.rectangles; r; r = r->next) {
        if (mode == TextMode::Library) {
            // In library mode, bars reaching the top start at 0. Others, which start lower (the
            // add-on bars), start below the add-on digits at margin + size, never past barsH.
            const double top = r->y <= 0 ? 0 : qMin(margin + size, barsH);
            // Guard bars reach into the text band by their own extra length.
            const double bottom = qMin(barsH + qMax(double(r->y) + r->height - symbolBottom, 0.0) * xScale, H);
            // Library mode uses the x scale only; bar heights come from the band layout, not from
            // yScale.
            rects.append(QRectF(r->x * xScale, top, r->width * xScale, bottom - top));
        } else {
            rects.append(QRectF(xOff + r->x * xScale, yTop + r->y * yScale, r->width * xScale, r->height * yScale));
        }
        if (!rectsOnly)
            bars.addRect(rects.last());
    }
    artwork.barRects.clear();
    // The rectangles are kept as a list only when the path is not used; otherwise they live in the
    // path alone.
    if (rectsOnly)
        artwork.barRects = rects;
    for (const zint_vector_hexagon* h = vector.hexagons; h; h = h->next) {
        // Treating zint's diameter as the distance across flats gives a corner radius of diameter
        // / √3.
        addHexagon(bars, QPointF(xOff + h->x * xScale, yTop + h->y * yScale), h->diameter / std::sqrt(3.0) * xScale,
                   h->rotation);
    }
    for (const zint_vector_circle* c = vector.circles; c; c = c->next) {
        // Only circles of colour 0 are added to the bars.
        if (c->colour != 0)
            continue;
        const QPointF centre(xOff + c->x * xScale, yTop + c->y * yScale);
        const double r = c->diameter / 2 * xScale;
        // A circle without width is a filled disc. One with width becomes a ring of that thickness
        // centred on the diameter, with the inner hole reduced to a point when the width exceeds
        // it.
        if (c->width <= 0) {
            bars.addEllipse(centre, r, r);
            continue;
        }
        const double h = c->width / 2 * xScale;
        QPainterPath ring;
        ring.setFillRule(Qt::OddEvenFill);
        ring.addEllipse(centre, r + h, r + h);
        if (r - h > 0)
            ring.addEllipse(centre, r - h, r - h);
        else
            ring.addEllipse(centre, 0, 0);
        // The union comes back as non-overlapping outlines whose holes only
        // the fill rule it carries keeps open.
        bars = bars.united(ring);
    }
    artwork.bars = bars;

    artwork.captions.clear();
    if (mode == TextMode::Library) {
        for (const zint_vector_string* s = vector.strings; s; s = s->next) {
            LabelRenderer::Caption caption;
            caption.text = vectorText(*s);
            const qsizetype len = caption.text.size();
            const bool addOnDigits = s->y < symbolBottom;
            // Add-on digits sit above the symbol's bottom in vector units and get a 9-module cell;
            // main digits get 7 modules.
            const double cell = (addOnDigits ? 9 : 7) * M;
            caption.x = s->x * xScale;
            // Add-on digits go at the top; main digits go one module below the bars.
            caption.y = addOnDigits ? 0 : barsH + M;
            caption.rightAligned = s->halign == 2;
            // Right-aligned strings get the room from the left edge to half a module before their
            // x; others get their cells less one module, never less than one module.
            caption.width = caption.rightAligned ? qMax(s->x * xScale - M / 2, M) : qMax(double(len) * cell - M, M);
            // Single characters get no cell width and are measured later as plain lines.
            caption.cellWidth = len > 1 ? cell : 0;
            artwork.captions.append(caption);
        }
    } else if (own) {
        double x = W / 2;
        double width = qMax(W - 0.3, M);
        // Width mode 1 centres the caption over the modules' bounding box instead of the whole
        // object box.
        if (object.barcodeTextWidthMode == 1) {
            const QRectF extent = artwork.modules().boundingRect();
            x = extent.center().x();
            width = qMax(extent.width(), M);
        }
        double y = mode == TextMode::Above ? kOwnMargin : barsH + kOwnMargin;
        for (const QString& line : lines) {
            LabelRenderer::Caption caption;
            caption.text = line;
            caption.x = x;
            caption.y = y;
            caption.width = width;
            // Non-zero only for a single linear line that fitted at its first size; every other
            // caption is measured below.
            caption.advance = measuredPx;
            artwork.captions.append(caption);
            y += size;
        }
    }
    measureCaptions(object, artwork);
}

void measureCaptions(const EtkObject& object, LabelRenderer::Artwork& artwork)
{
    if (artwork.captions.isEmpty())
        return;
    const CaptionFonts fonts = captionFonts(object, artwork.captionSizeMm);
    const QFontMetricsF cell(fonts.cell);
    const QFontMetricsF line(fonts.line);
    for (LabelRenderer::Caption& caption : artwork.captions) {
        // Cell captions take the advance of "0" as the digit cell and record each character's own
        // advance.
        if (caption.cellWidth > 0) {
            caption.ascent = cell.ascent();
            caption.height = cell.height();
            caption.advance = cell.horizontalAdvance(QStringLiteral("0"));
            caption.advances.reserve(caption.text.size());
            for (const QChar c : std::as_const(caption.text))
                caption.advances.append(cell.horizontalAdvance(QString(c)));
        } else {
            caption.ascent = line.ascent();
            caption.height = line.height();
            // A line fitted to the box was measured in this font already.
            if (!(caption.advance > 0))
                caption.advance = line.horizontalAdvance(caption.text);
        }
    }
}

CaptionFonts captionFonts(const EtkObject& object, double sizeMm)
{
    const QFont cell = fontFor(object, sizeMm);
    CaptionFonts fonts{cell, cell};
    if (object.barcodeTextWidthMode == 2)
        fonts.line.setLetterSpacing(QFont::AbsoluteSpacing, object.barcodeTextSpacing * 64.0 / 100);
    return fonts;
}

QTransform barcodeRasterFit(const EtkObject& object, double moduleMm, double rasterDpi,
                            const QTransform& deviceTransform)
{
    // Identity when there is no raster, when the rendering mode is not 0, or when the module width
    // is not positive. A negative dpi takes the pixel scale from the device transform instead.
    if (rasterDpi == 0 || object.barcodeRenderingMode != 0 || !(moduleMm > 0))
        return {};
    const double px = rasterDpi > 0 ? rasterDpi * moduleMm / 25.4
                                    : moduleMm * std::hypot(deviceTransform.m11(), deviceTransform.m12());
    // Under one pixel per module, flooring would reach zero, so no fit is made; infinite or NaN
    // sizes are skipped too.
    if (!(px >= 1) || !std::isfinite(px))
        return {};
    // Shrinks each module to a whole number of pixels, e.g. 300 dpi and 0.33 mm give 3.90 px, then
    // 3 px, so k ≈ 0.77. The tiny addition keeps 2.9999999 from flooring to 2.
    const double k = std::floor(px + 0.0000001) / px;
    const double W = object.storedWidth;
    const double H = object.storedHeight;
    QTransform fit;
    const int type = object.barcodeType;
    // Square two-dimensional symbols shrink on both axes about the centre; linear codes and type
    // 29 shrink across only, keeping their full height.
    if (isTwoDimensionalBarcodeType(type) && type != 29) {
        fit.translate(W * (1 - k) / 2, H * (1 - k) / 2);
        fit.scale(k, k);
    } else {
        fit.translate(W * (1 - k) / 2, 0);
        fit.scale(k, 1);
    }
    return fit;
}

} // namespace marvolect
