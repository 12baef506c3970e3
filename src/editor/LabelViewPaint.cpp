// The canvas: the page with its label cells, the objects through the
// renderer, the grid, the printer's printable area and the repeat-on-sheet
// copies. Painting only reads; with a threaded render loop it runs on the
// render thread while the GUI thread waits.

#include "editor/LabelView.h"
#include "document/EtkGeometry.h"

#include "editor/EditorGeometry.h"

#include "print/PrinterDriver.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace marvolect {

namespace {

// Items this small (or smaller) have no room for the 16 px margins.
constexpr double kMinimumItemSize = 32;
// Grid lines closer than this (px) would only grey the page.
constexpr double kMinimumGridPitchPx = 4;
// The printable area is drawn only when it lies inside the page by more than this (mm).
constexpr double kPrintableAreaTolerance = 0.05;

// Paints the label canvas. pageTransform fits the page into the item with 16 px margins and
// centres it. paint draws the shadow, border and label cells in pixels, then switches to page
// millimetres for the renderer's objects, the grid, the printable-area frame and the
// repeat-on-sheet copies, and finally draws the selection back in pixels. printableArea and
// editorRasterDpi ask the printer only when a key built from the printer name and page size, or
// driver settings, changes. Otherwise they return the cached value, and warmPrinterCaches fills
// both caches ahead of painting.
QPen pen(const QColor& color, double width, Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(QBrush(color), width, style, Qt::SquareCap, Qt::BevelJoin);
}

void paintLabelCells(QPainter& painter, const QTransform& t, const EtkDocument& document)
{
    // Each cell is laid out in mm and mapped to pixels. The corner radius is scaled by t.m11() and
    // capped at half the cell's smaller side, e.g. 3 mm at 2 px/mm on a 10 px high cell gives
    // min(6, w/2, 5) = 5.
    painter.setPen(pen(QColor(112, 130, 156), 1.0));
    painter.setBrush(Qt::white);
    const QPointF pitch = labelGridPitch(document);
    for (int r = 0; r < document.rows; ++r) {
        for (int c = 0; c < document.columns; ++c) {
            const QRectF cell = t.mapRect(QRectF(document.firstX + c * pitch.x(), document.firstY + r * pitch.y(),
                                                 document.labelWidth, document.labelHeight));
            const double radius = std::min({document.cornerRadius * t.m11(), cell.width() / 2, cell.height() / 2});
            if (radius > 0)
                painter.drawRoundedRect(cell, radius, radius, Qt::AbsoluteSize);
            else
                painter.drawRect(cell);
        }
    }
}

// In page mm; lines at first label origin + k * grid.
void paintGrid(QPainter& painter, const EtkDocument& document, double gridMm)
{
    painter.save();
    // Pen width 0 is Qt's cosmetic pen, one pixel wide at any scale. save/restore keeps this pen
    // from leaking into later drawing.
    painter.setPen(pen(QColor(110, 130, 165, 80), 0));
    // Starts at firstX modulo the spacing, so one line passes through the first label's origin,
    // e.g. firstX 7.5 with a 2 mm grid starts at 7.5 - 3*2 = 1.5 and hits 7.5.
    for (double x = document.firstX - std::floor(document.firstX / gridMm) * gridMm; x <= document.pageWidth;
         x += gridMm)
        painter.drawLine(QPointF(x, 0), QPointF(x, document.pageHeight));
    for (double y = document.firstY - std::floor(document.firstY / gridMm) * gridMm; y <= document.pageHeight;
         y += gridMm)
        painter.drawLine(QPointF(0, y), QPointF(document.pageWidth, y));
    painter.restore();
}

} // namespace

QTransform LabelView::pageTransform() const
{
    const EtkDocument& document = m_currentState.document;
    const double s = std::min((height() - 2 * 16) / document.pageHeight, (width() - 2 * 16) / document.pageWidth);
    // A zero, negative or NaN scale yields the identity transform.
    if (!(s > 0))
        return {};
    QTransform t;
    t.translate((width() - document.pageWidth * s) / 2, (height() - document.pageHeight * s) / 2);
    t.scale(s, s);
    return t;
}

void LabelView::paint(QPainter* painter)
{
    // At 32 px or less the two 16 px margins leave no room for the page.
    if (!m_renderer || width() <= kMinimumItemSize || height() <= kMinimumItemSize)
        return;
    const EtkDocument& document = m_currentState.document;
    const QTransform t = pageTransform();
    // Only moves and resizes pass m_editorDrag to the renderer; a marquee previews nothing in the
    // objects.
    const bool dragPreview = m_dragStarted && !m_marqueeActive;
    const QRectF page = t.mapRect(QRectF(0, 0, document.pageWidth, document.pageHeight));

    // The shadow is filled 3 px below the page before the border and page fill cover its top.
    painter->fillRect(page.translated(0, 3), QColor(QStringLiteral("#b7c5d3")));
    painter->setBrush(Qt::NoBrush);
    painter->setPen(pen(QColor(86, 106, 134), 1.0));
    painter->drawRect(page.adjusted(-1, -1, 1, 1));

    painter->save();
    // Clipping to the page cuts off cells, objects, grid and markers that stick out of it.
    painter->setClipRect(page, Qt::IntersectClip);
    painter->fillRect(page, QColor(215, 225, 238));
    paintLabelCells(*painter, t, document);

    // Combined with the current transform, so everything from here until the restore is in page
    // millimetres.
    painter->setTransform(t, true);
    m_renderer->setRasterDpi(editorRasterDpi());
    m_renderer->paintEditor(*painter, m_showFormatFrames, dragPreview ? &m_editorDrag : nullptr);

    // The grid is skipped when its pitch is under 4 px, e.g. a 1 mm grid at 3.68 px/mm.
    if (m_showGrid && std::abs(t.m11()) * m_gridMm >= kMinimumGridPitchPx)
        paintGrid(*painter, document, m_gridMm);

    if (m_showPrintableArea) {
        const QRectF area = printableArea();
        const double e = kPrintableAreaTolerance;
        // The frame is drawn only for a non-empty area with at least one edge more than 0.05 mm
        // inside the page. An area covering the whole page, or the empty rect cached when there is
        // no printer, draws nothing.
        if (area.width() > 0 && area.height() > 0
            && (area.x() > e || area.y() > e || document.pageWidth - e > area.right()
                || document.pageHeight - e > area.bottom())) {
            painter->save();
            painter->setPen(pen(QColor(220, 0, 0), 0, Qt::DashLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(area);
            painter->restore();
        }
    }

    // Collects the grown extent of each non-frame object marked repeatOnSheet, so a marker can be
    // drawn on each of its copies.
    QList<QRectF> repeated;
    for (const EtkObject& object : document.objects) {
        if (object.repeatOnSheet && object.kind != ObjectKind::Frame)
            repeated.append(grownExtent(object));
    }
    // The cell count is multiplied in 64 bits so huge row and column counts cannot overflow. A
    // single cell has no copies to show.
    if (!repeated.isEmpty() && qint64(document.columns) * document.rows > 1) {
        // The marker is 11 px in mm units, e.g. 11 / 3.68 ≈ 2.99 mm; a scale of 0.01 or less falls
        // back to 1100.
        const double m = t.m11() > 0.01 ? 11 / t.m11() : 1100;
        const QPointF pitch = labelGridPitch(document);
        for (int r = 0; r < document.rows; ++r) {
            // Cell (0, 0) is skipped because it holds the label itself, not a copy.
            for (int c = r == 0 ? 1 : 0; c < document.columns; ++c) {
                const QPointF o(c * pitch.x(), r * pitch.y());
                // The renderer draws the repeated objects shifted by this cell's offset. A badge
                // of three squares then marks each copy's top-left corner.
                m_renderer->paintEditorRepeated(*painter, o);
                for (const QRectF& extent : repeated) {
                    const QPointF at = extent.topLeft() + o;
                    painter->save();
                    painter->setPen(pen(QColor(QStringLiteral("#1d64ad")), 0));
                    painter->setBrush(QColor(255, 255, 255, 220));
                    painter->drawRect(QRectF(at, QSizeF(m, m)));
                    painter->drawRect(QRectF(at + QPointF(0.2 * m, 0.2 * m), QSizeF(0.45 * m, 0.45 * m)));
                    painter->drawRect(QRectF(at + QPointF(0.35 * m, 0.35 * m), QSizeF(0.45 * m, 0.45 * m)));
                    painter->restore();
                }
            }
        }
    }
    // Restores clip and transform, so paintSelection works in item pixels.
    painter->restore();

    paintSelection(*painter, t);
}

void LabelView::warmPrinterCaches() const
{
    // The results are discarded; these calls only fill the two caches.
    printableArea();
    editorRasterDpi();
}

QRectF LabelView::printableArea() const
{
    const EtkDocument& document = m_currentState.document;
    // A change of printer, page width or page height forces a new query.
    const QString key = QStringLiteral("%1|%2|%3").arg(document.printerName).arg(document.pageWidth).arg(
        document.pageHeight);
    if (key == m_printableAreaKey)
        return m_printableArea;
    m_printableAreaKey = key;
    // Cleared before the lookups, so every early return caches an empty rect for this key and the
    // printer is not asked again.
    m_printableArea = QRectF();

    const QPrinterInfo info = document.printerName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                              : QPrinterInfo::printerInfo(document.printerName);
    if (info.isNull() || !(document.pageWidth > 0) || !(document.pageHeight > 0))
        return m_printableArea;
    QPrinter printer(info, QPrinter::HighResolution);
    const QPageSize size(QSizeF(document.pageWidth, document.pageHeight), QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    // The page is set with zero margins and fuzzy-matched to a known size. The layout is read back
    // in mm so the printer's minimum margins come out in page units.
    printer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    const QMarginsF margins = layout.minimumMargins();
    QRectF area(margins.left(), margins.top(), document.pageWidth - margins.left() - margins.right(),
                document.pageHeight - margins.top() - margins.bottom());
    // When the page is wider than the printer's largest paper, the area is cut to end at that
    // width, e.g. left margin 3 mm and largest paper 104 mm give width 101.
    const QSizeF largest = printerMaximumPaper(info.printerName());
    if (largest.width() > 0 && largest.height() >= 0 && area.right() > largest.width())
        area.setWidth(largest.width() - margins.left());
    m_printableArea = area;
    return m_printableArea;
}

int LabelView::editorRasterDpi() const
{
    const EtkDocument& document = m_currentState.document;
    const EtkLabelPrinterSettings& own = document.printerSettings;
    // A label carries its driver settings for one printer only.
    const QByteArray settings =
        own.printer == document.printerName ? joinPrinterSettings(own.devmode, own.cups) : QByteArray();
    // Hashing the settings into the key makes any change of the driver settings recompute the
    // resolution.
    const QString key = document.printerName + QLatin1Char('|') + QString::number(qHash(settings, 0));
    if (key == m_rasterDpiKey)
        return m_rasterDpi;
    m_rasterDpiKey = key;
    m_rasterDpi = printerResolutionDpi(document.printerName, settings);
    return m_rasterDpi;
}

} // namespace marvolect
