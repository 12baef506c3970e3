// Barcode objects of the renderer: encoding with zint into artwork during
// preparation, and painting that artwork.

#include "render/BarcodeLayout.h"
#include "render/BarcodeTypes.h"
#include "render/LabelObjects.h"
#include "render/LabelRenderer.h"
#include "render/LabelText.h"
#include "render/ZintCompat.h"

#include "language/Translation.h"

#include <QPaintEngine>
#include <QPainter>
#include <QVarLengthArray>

#include <climits>
#include <cmath>

namespace marvolect {

namespace {

QString framedError(const EtkObject& object, const QString& message)
{
    return tx("Barcode „%1“: %2").arg(objectDescription(object), message);
}

// A coordinate within a millionth of a whole number is that number.
double nearlyWhole(double value)
{
    const double whole = std::round(value);
    return std::abs(value - whole) < 1e-6 ? whole : value;
}

// The bars in units of a module across and of the first bar's height down,
// from the first bar's corner: their numbers come out mostly whole, which a
// PDF writes in a few digits instead of nine. A page's content shrinks by a
// fifth, and the writer compresses every byte of it.
void drawBarsInModules(QPainter& painter, const LabelRenderer::Artwork& artwork)
{
    const QList<QRectF>& rects = artwork.barRects;
    const QPointF corner = rects.first().topLeft();
    const double across = artwork.moduleMm;
    const double down = rects.first().height();
    if (!(across > 0) || !(down > 0) || !std::isfinite(across) || !std::isfinite(down)) {
        painter.drawRects(rects.constData(), int(rects.size()));
        return;
    }
    QVarLengthArray<QRectF, 128> units;
    units.reserve(rects.size());
    for (const QRectF& rect : rects) {
        units.append(QRectF(nearlyWhole((rect.x() - corner.x()) / across), nearlyWhole((rect.y() - corner.y()) / down),
                            nearlyWhole(rect.width() / across), nearlyWhole(rect.height() / down)));
    }
    const QTransform before = painter.transform();
    painter.translate(corner);
    painter.scale(across, down);
    painter.drawRects(units.constData(), int(units.size()));
    painter.setTransform(before);
}

} // namespace

bool prepareBarcodeArtwork(const EtkObject& object, LabelRenderer::Artwork& artwork, QString& error)
{
    const int type = object.barcodeType;
    // A box without a finite, positive size has nothing to draw.
    const auto positive = [](double v) { return v > 0 && std::isfinite(v); };
    if (object.text.isEmpty() || type == 20 || !positive(object.storedWidth) || !positive(object.storedHeight))
        return true;
    if (type < 1 || type > 43) {
        error = tx("Unbekannter Barcode-Typ %1 („%2“).").arg(QString::number(type), objectDescription(object));
        return false;
    }
    // One symbol per thread, reset to zint's defaults for every barcode: a
    // new one is a zeroed block of some 30 KB, which a print of many labels
    // would take from fresh memory each time.
    thread_local ZintSymbol threadSymbol = createZintSymbol();
    zint_symbol* const symbol = threadSymbol.get();
    if (!symbol) {
        error = tx("Zint konnte keinen Barcode anlegen.");
        return false;
    }
    ZBarcode_Reset(symbol);
    setUpBarcodeSymbol(*symbol, object, true);
    QString readableText;
    QString configError;
    const QByteArray data = configureBarcode(*symbol, object, readableText, configError);
    if (!configError.isEmpty()) {
        error = framedError(object, configError);
        return false;
    }
    if (data.size() > INT_MAX) {
        error = framedError(object, tx("Die Barcodedaten sind zu lang."));
        return false;
    }
    const int result = ZBarcode_Encode_and_Buffer_Vector(
        symbol, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0);
    const int accepted = isGs1BarcodeType(type) ? ZINT_WARN_USES_ECI : ZINT_WARN_NONCOMPLIANT;
    const zint_vector* vector = symbol->vector;
    if (result > accepted || !vector || !(vector->width > 0) || !(vector->height > 0)) {
        error = framedError(object, zintErrorText(*symbol));
        return false;
    }
    LabelRenderer::Artwork laidOut;
    layoutBarcode(object, *symbol, readableText, laidOut);
    artwork = std::move(laidOut);
    return true;
}

void paintBarcodeArtwork(QPainter& painter, const EtkObject& object, const LabelRenderer::Artwork& artwork,
                         double rasterDpi)
{
    const QTransform fit = barcodeRasterFit(object, artwork.moduleMm, rasterDpi, painter.deviceTransform());
    if (!fit.isIdentity())
        painter.setTransform(fit, true);

    painter.setRenderHint(QPainter::Antialiasing, false);
    if (artwork.symbolArea.width() > 0 && artwork.symbolArea.height() > 0)
        painter.fillRect(artwork.symbolArea, Qt::white);
    // Qt's raster engine fills a tall path of many bars slowly; rectangles
    // that stay upright on the device are filled one by one instead.
    if (!artwork.barRects.isEmpty() && painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf) {
        // A PDF takes all bars in one fill; one by one, each would bring
        // its own graphics state into the page.
        const QPen pen = painter.pen();
        const QBrush brush = painter.brush();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(object.foreground, Qt::SolidPattern));
        drawBarsInModules(painter, artwork);
        painter.setPen(pen);
        painter.setBrush(brush);
    } else if (!artwork.barRects.isEmpty() && painter.combinedTransform().type() <= QTransform::TxScale) {
        for (const QRectF& rect : artwork.barRects)
            painter.fillRect(rect, object.foreground);
    } else {
        painter.fillPath(artwork.modules(), QBrush(object.foreground, Qt::SolidPattern));
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (artwork.captions.isEmpty())
        return;

    // Each caption's transform is set at once rather than stepped to and
    // restored: a PDF page takes down every step with the pen again.
    QTransform base = painter.transform();
    base.scale(1.0 / 64, 1.0 / 64);
    const auto place = [&](double dx, double dy, double sx, double sy) {
        QTransform transform = base;
        transform.translate(dx, dy);
        transform.scale(sx, sy);
        painter.setTransform(transform);
    };
    const QFont fontBefore = painter.font();
    const QPen penBefore = painter.pen();
    const double sizePx = artwork.captionSizeMm * 64;
    const int widthMode = object.barcodeTextWidthMode;
    const double spacingPx = object.barcodeTextSpacing * 64.0 / 100;
    const CaptionFonts fonts = captionFonts(object, artwork.captionSizeMm);

    double maxAdvance = 0;
    if (isTwoDimensionalBarcodeType(object.barcodeType) && artwork.captions.size() > 1) {
        for (const LabelRenderer::Caption& caption : artwork.captions)
            maxAdvance = qMax(maxAdvance, caption.advance);
    }

    const QPen pen(object.foreground);
    for (const LabelRenderer::Caption& caption : artwork.captions) {
        if (!(caption.height > 0))
            continue;
        if (caption.cellWidth > 0) {
            double cellPx = caption.cellWidth * 64;
            if (widthMode == 2)
                cellPx = qMin(caption.advance + spacingPx, cellPx);
            const qsizetype n = std::min(caption.text.size(), caption.advances.size());
            const double yScale = sizePx / caption.height;
            for (qsizetype i = 0; i < n; ++i) {
                const double a = caption.advances.at(i);
                if (a <= 0)
                    continue;
                double sx = cellPx * 0.85 / a;
                if (widthMode != 1)
                    sx = qMin(sx, 1.0);
                const double centre = caption.x * 64 - double(n - 1) * cellPx / 2 + double(i) * cellPx;
                place(centre - a * sx / 2, caption.y * 64, sx, yScale);
                painter.setFont(fonts.cell);
                painter.setPen(pen);
                drawTextLine(painter, QPointF(0, caption.ascent), QString(caption.text.at(i)));
            }
            continue;
        }
        const double a = caption.advance;
        if (a <= 0)
            continue;
        double sx = caption.width * 64 / qMax(maxAdvance, a);
        if (widthMode != 1)
            sx = qMin(sx, 1.0);
        const double x = caption.rightAligned ? caption.x * 64 - a * sx : caption.x * 64 - a * sx / 2;
        place(x, caption.y * 64, sx, sizePx / caption.height);
        painter.setFont(fonts.line);
        painter.setPen(pen);
        drawTextLine(painter, QPointF(0, caption.ascent), caption.text);
    }
    painter.setTransform(base);
    painter.setFont(fontBefore);
    painter.setPen(penBefore);
}

QPainterPath LabelRenderer::Artwork::modules() const
{
    if (barRects.isEmpty())
        return bars;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QRectF& rect : barRects)
        path.addRect(rect);
    return path;
}

bool LabelRenderer::prepareBarcode(const EtkObject& object, Artwork& artwork, QString& error)
{
    return prepareBarcodeArtwork(object, artwork, error);
}

void LabelRenderer::paintBarcode(QPainter& painter, const EtkObject& object, const Artwork& artwork,
                                 double rasterDpi) const
{
    paintBarcodeArtwork(painter, object, artwork, rasterDpi);
}

} // namespace marvolect
