// The page loop shared by printers and print PDFs, the painting of one
// page, the print preview and the print PDF.

#include "print/LabelPrintJob_p.h"
#include "print/LabelPrintRuns_p.h"

#include "PrintFolder_p.h"
#include "PrintPictures_p.h"
#include "PrintSpool.h"
#include "PrinterDriver.h"
#include "language/Translation.h"
#include "print/PrinterSettings.h"
#include "render/LabelRenderer.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QTransform>

#include <algorithm>

namespace marvolect {
namespace {

constexpr double kPreviewLongestSide = 1600;
constexpr double kPreviewPixelsPerMm = 16;

// Appends the reason after one space only when there is one, so an empty reason leaves the message
// exactly as given.
QString withReason(const QString& message, const QString& reason)
{
    return reason.isEmpty() ? message : message + u' ' + reason;
}

// Only the Error and Aborted states count as failure; an idle or active printer passes.
bool printerFailed(const QPrinter& printer)
{
    return printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted;
}

} // namespace

// An empty job yields a default-constructed layout; otherwise the first prepared page's layout is
// returned.
QPageLayout LabelPrintJob::firstPageLayout() const
{
    return m_pages.isEmpty() ? QPageLayout() : m_pages.first().layout;
}

// Paints every page onto `device`, or onto the printers when a non-null first printer is given.
// Per page, `layouts` and `paperIds` override the page's own layout and paper, and `globals`
// collects each page's global values and writes them once output stands. On any failure or cancel
// it returns false with `error` set.
bool LabelPrintJob::render(QPagedPaintDevice& device, QString& error, const LabelPrintControl& control,
                           const QList<QPrinter*>* printers, const QList<QPageLayout>* layouts,
                           GlobalValueWriteBack* globals, const QList<int>* paperIds, PrintSpool* spool) const
{
    error.clear();
    if (cancelled(control, error))
        return false;
    // A job with no pages was never prepared, so nothing is started on the device.
    const int total = pageCount();
    if (total == 0) {
        error = tx("Der Druckauftrag ist nicht vorbereitet.");
        return false;
    }

    // The first printer replaces `device`; a null first entry leaves the device in use.
    QPagedPaintDevice* current = &device;
    QPrinter* printer = nullptr;
    if (printers && !printers->isEmpty() && printers->first())
        current = printer = printers->first();
    // On a printer with a spool every run of pages with one printer and one
    // paper is a job of its own: a CUPS job has one paper for all pages.
    const bool segments = printer && spool;

    // When `layouts` is missing or shorter than the page index, the page's own prepared layout is
    // used.
    auto layoutAt = [&](int n) { return layouts && n < layouts->size() ? layouts->at(n) : m_pages.at(n).layout; };
    // -1 stands for a page with no paper id given.
    auto paperAt = [&](int n) { return paperIds && n < paperIds->size() ? paperIds->at(n) : -1; };
    // On a plain device the layout is set directly. On a printer the layout and paper are set, and
    // when `start` is true and a spool is used a new spool segment is opened; that segment's error
    // text is not kept.
    auto layoutStep = [&](int n, bool start) {
        const QPageLayout layout = layoutAt(n);
        if (!printer)
            return current->setPageLayout(layout);
        if (!setPrinterLayout(*printer, layout, !start))
            return false;
        selectPrinterPaper(*printer, paperAt(n), layout.pageSize().size(QPageSize::Millimeter),
                           layout.orientation() == QPageLayout::Landscape);
        QString ignored;
        return !segments || !start || spool->startSegment(*printer, ignored);
    };

    // Read once per printer: a job keeps the offset it started with, also
    // when the stored one changes while it prints.
    QHash<const QPrinter*, QPointF> userOffsets;
    // Each printer's stored offset is read at most once per call, before any page is painted.
    auto readOffset = [&](const QPrinter* one) {
        if (one && !userOffsets.contains(one))
            userOffsets.insert(one, printerUserOffsetMm(one->printerName()));
    };
    readOffset(printer);
    if (printers) {
        for (const QPrinter* one : *printers)
            readOffset(one);
    }

    LabelArtwork artwork;
    QPainter painter;
    int handedOver = 0;   // pages of the segments the queues accepted
    int segmentPages = 0; // pages of the open segment
    // The ended segment of `pages` pages goes to the queue. The global
    // values of its pages are staged first (a variable file that cannot be
    // written keeps the segment back) and stand once the queue took it; a
    // spool that delivers only after the last segment leaves them to the
    // caller.
    auto handOverSegment = [&](int pages, QString& reason) {
        // Whether the spool passes each segment on as it ends, rather than all at once at the end.
        const bool delivered = spool->deliversSegments();
        // Staging comes before submitting, so a segment whose global values cannot be written is
        // discarded instead of printed.
        if (globals && delivered && !globals->stage(reason)) {
            spool->discardSegment(*printer);
            return false;
        }
        // A rejected segment drops the staged values, so the variable files keep their old
        // content.
        if (!spool->submitSegment(*printer, m_title, reason)) {
            if (globals)
                globals->drop();
            return false;
        }
        handedOver += pages;
        if (control.pagesHandedOver)
            control.pagesHandedOver(handedOver);
        // Values are committed only after the queue accepted the pages, and only when the spool
        // delivers per segment.
        return !globals || !delivered || globals->commit(reason);
    };
    // Ends the painter and hands its segment over.
    auto finishSegment = [&](QString& reason) {
        // A painter that was never begun counts as ended.
        const bool ended = !painter.isActive() || painter.end();
        // A non-printer device has no job to hand over, so ending the painter is all that happens.
        if (!printer)
            return true;
        const bool ok = ended && !printerFailed(*printer);
        if (!ok && globals)
            globals->drop();
        if (!segments) // the engine's own job stands with the painter's end
            return ok && (!globals || (globals->stage(reason) && globals->commit(reason)));
        // The count is reset here so the next segment starts from zero, whatever happens to this
        // one.
        const int pages = std::exchange(segmentPages, 0);
        // A failed segment and a segment with no pages are both discarded; only the empty one
        // reports success.
        if (!ok || pages == 0) {
            spool->discardSegment(*printer);
            return ok;
        }
        return handOverSegment(pages, reason);
    };
    // After a failure nothing of the open segment reaches the printer.
    auto abortOutput = [&] {
        if (painter.isActive())
            painter.end();
        if (segments)
            spool->discardSegment(*printer);
        else if (printer)
            printer->abort();
        if (globals)
            globals->drop();
        // Cleared so that no later finish counts pages that were thrown away.
        segmentPages = 0;
    };
    // After a cancel the pages painted so far still go out.
    auto stopCancelled = [&] {
        // The error was already set by cancelled(); the finishing reason is ignored and the call
        // reports false.
        QString reason;
        finishSegment(reason);
        return false;
    };

    // The first page's layout is set before the painter begins, so an unsupported format fails
    // before any output exists.
    if (!layoutStep(0, true)) {
        error = tx("Der Drucker unterstützt das gespeicherte Seitenformat nicht.");
        return false;
    }
    PrintProgressReport report(*this, control);
    report.start();

    for (int n = 0; n < total; ++n) {
        const Page& page = m_pages.at(n);
        // Cancel is checked again after announce(), so a cancel arriving meanwhile stops before
        // this page is set up.
        if (cancelled(control, error))
            return stopCancelled();
        report.announce(page.part);
        if (cancelled(control, error))
            return stopCancelled();

        // The printer for page n; a missing or short list gives null, which keeps the current
        // printer.
        QPrinter* next = printers && n < printers->size() ? printers->at(n) : nullptr;
        // Switching happens only to a different non-null printer.
        const bool switching = next && next != current;
        // The first page never counts as a new layout. Later pages do when their layout differs
        // from the previous page's, or when paper ids are given and the paper differs.
        const bool newLayout =
            n > 0 && (layoutAt(n) != layoutAt(n - 1) || (paperIds && paperAt(n) != paperAt(n - 1)));
        // With a spool, a layout change also ends the segment, because one spooled job keeps one
        // paper. Without a spool, the layout changes inside the running job (the else branch).
        if (switching || (segments && newLayout)) {
            QString reason;
            if (!finishSegment(reason)) {
                error = withReason(tx("Der Auftrag an „%1“ konnte nicht abgeschlossen werden.")
                                       .arg(printer ? printer->printerName() : QString()),
                                   reason);
                return false;
            }
            // The printer is switched only after the old segment finished, so that segment is
            // handed to the printer that painted it.
            if (switching)
                current = printer = next;
            if (!layoutStep(n, true)) {
                error = switching ? tx("Der Auftrag an „%1“ konnte nicht gestartet werden.").arg(printer->printerName())
                                  : tx("Druckseite %1 konnte nicht angelegt werden.").arg(n + 1);
                return false;
            }
        } else if (newLayout && !layoutStep(n, false)) {
            abortOutput();
            error = tx("Druckseite %1 konnte nicht angelegt werden.").arg(n + 1);
            return false;
        }
        if (cancelled(control, error))
            return stopCancelled();

        // The painter begins once per segment; within a segment each further page calls newPage().
        if (!painter.isActive()) {
            if (!painter.begin(current)) {
                abortOutput();
                error = tx("Der Druckauftrag konnte nicht gestartet werden.");
                return false;
            }
            // Labels set the pens they draw with (see paintLabel).
            painter.setPen(Qt::NoPen);
        } else if (!current->newPage()) {
            abortOutput();
            error = tx("Druckseite %1 konnte nicht angelegt werden.").arg(n + 1);
            return false;
        }
        // The page's global values are registered before painting; a failure discards the whole
        // output.
        if (globals && !globals->addPage(page, error)) {
            abortOutput();
            return false;
        }
        ++segmentPages;
        // Without segments a page counts as handed over as soon as it is started; with segments
        // handOverSegment reports the count.
        if (!segments)
            report.handedOver(n + 1);

        painter.save();
        // Scales millimetres to device units; at 300 dpi that is 300 / 25.4 ≈ 11.81 units per mm.
        painter.scale(current->logicalDpiX() / 25.4, current->logicalDpiY() / 25.4);
        // Applied after scaling, so both offsets are in millimetres.
        if (printer)
            painter.translate(printerHardwareOffsetMm(*printer) + userOffsets.value(printer));
        const bool painted = paintPage(painter, page, &artwork);
        // Restored so the next page starts from an untransformed painter.
        painter.restore();
        if (!painted) {
            abortOutput();
            // The artwork's first recorded error explains the failed page.
            error = artwork.error();
            return false;
        }

        report.painted(n);
    }

    if (cancelled(control, error))
        return stopCancelled();
    report.finish();
    if (cancelled(control, error))
        return stopCancelled();
    QString reason;
    // Ends and hands over the last open segment, or the single job when no spool is used.
    if (!finishSegment(reason)) {
        error = withReason(tx("Der Druckauftrag konnte nicht abgeschlossen werden."), reason);
        return false;
    }
    return true;
}

LabelArtwork::LabelArtwork() = default;
LabelArtwork::~LabelArtwork() = default;

// Renderers built for the previous page move to m_before. Those that no cell of the new page uses
// are freed, so a renderer is kept for at most one page after its last use.
void LabelArtwork::nextPage(const LabelPrintJob::Page& page)
{
    m_before = std::move(m_page);
    m_page.clear();
    std::erase_if(m_before, [&page](const auto& label) {
        return std::none_of(page.cells.cbegin(), page.cells.cend(),
                            [&label](const LabelPrintJob::Cell& cell) { return cell.renderer.get() == label.first; });
    });
}

// Returns `prepared` itself when it can paint. Otherwise it returns a copy built for this page, or
// one carried over from the previous page. Failing that, it builds one from the prepared document
// with pictures restored and prepares it for Print. On failure only the first error is kept and
// null is returned.
const LabelRenderer* LabelArtwork::of(const LabelRenderer& prepared, const PrintPictures* pictures)
{
    if (prepared.paintable())
        return &prepared;
    // operator[] inserts an empty entry, which is why the failure paths below erase it again.
    std::unique_ptr<LabelRenderer>& built = m_page[&prepared];
    if (built)
        return built.get();
    if (const auto before = m_before.find(&prepared); before != m_before.end() && before->second) {
        // Moving out leaves a null in m_before, which the check above skips on a later lookup.
        built = std::move(before->second);
        return built.get();
    }
    EtkDocument document = prepared.preparedDocument();
    QString error;
    if (pictures && !pictures->restore(prepared, document, error)) {
        if (m_error.isEmpty())
            m_error = error;
        m_page.erase(&prepared);
        return nullptr;
    }
    auto fresh = std::make_unique<LabelRenderer>(std::move(document));
    if (!fresh->prepare(error, LabelRenderer::Print)) {
        if (m_error.isEmpty())
            m_error = error;
        m_page.erase(&prepared);
        return nullptr;
    }
    built = std::move(fresh);
    return built.get();
}

bool LabelPrintJob::paintPage(QPainter& painter, const Page& page, LabelArtwork* artwork) const
{
    LabelArtwork own;
    // Without a caller's artwork, nothing built here outlives this call.
    LabelArtwork& labels = artwork ? *artwork : own;
    labels.nextPage(page);
    // A page without cells, or whose first cell has no renderer, is painted blank and counts as
    // success.
    if (page.cells.isEmpty() || !page.cells.first().renderer)
        return true;
    const LabelRenderer* first = labels.of(*page.cells.first().renderer, m_pictures.get());
    if (!first)
        return false;
    // Rotates by -m_rotation, then shifts so the turned label's bounding box starts at the origin.
    // Example: a 100 × 50 mm label at 90 maps to x 0..50, y -100..0, so the painter is translated
    // by (0, 100) before rotating.
    if (m_rotation != 0) {
        const QRectF turned = QTransform().rotate(-m_rotation).mapRect(QRectF(QPointF(0, 0), first->sizeMm()));
        painter.translate(-turned.topLeft());
        painter.rotate(-m_rotation);
    }
    // On a repeating sheet whose first cell is not at the origin, the first label paints its
    // OtherObjects once at the origin. Cells at a nonzero offset then paint only RepeatedObjects.
    if (page.repeatsOnSheet && !page.cells.first().offset.isNull())
        first->paintLabel(painter, QPointF(0, 0), LabelRenderer::OtherObjects);
    for (const Cell& cell : page.cells) {
        if (!cell.renderer)
            continue;
        const LabelRenderer* label = labels.of(*cell.renderer, m_pictures.get());
        if (!label)
            return false;
        const bool repeated = page.repeatsOnSheet && !cell.offset.isNull();
        label->paintLabel(painter, cell.offset, repeated ? LabelRenderer::RepeatedObjects : LabelRenderer::AllObjects);
    }
    return true;
}

QImage LabelPrintJob::previewPage(int number) const
{
    // Page numbers are 1-based; any other number gives a null image.
    if (number < 1 || number > pageCount())
        return {};
    const Page& page = m_pages.at(number - 1);
    const QRectF rect = page.layout.fullRect(QPageLayout::Millimeter);
    const double longer = std::max(rect.width(), rect.height());
    // Written as !(longer > 0) so zero, negative and NaN sizes all give a null image.
    if (!(longer > 0))
        return {};
    // Caps both the longest side and the density. A 297 mm side gives 1600 / 297 ≈ 5.39 px/mm. A
    // 50 mm side would give 32, so 16 is used and the side becomes 800 px.
    const double scale = std::min(kPreviewLongestSide / longer, kPreviewPixelsPerMm);
    // At least one pixel per side, however thin the page.
    const int width = std::max(1, qRound(rect.width() * scale));
    const int height = std::max(1, qRound(rect.height() * scale));
    QImage image(width, height, QImage::Format_RGB32);
    // A null image here means the image could not be allocated.
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    paintPage(painter, page);
    painter.end();
    return image;
}

bool LabelPrintJob::writePdf(const QString& path, QString& error, const LabelPrintControl& control) const
{
    error.clear();
    if (cancelled(control, error))
        return false;
    // QSaveFile writes to a temporary file that replaces `path` only on commit().
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = fileWriteError(path, file.errorString());
        return false;
    }
    // The pages are written with the target's absolute folder and the print thread count.
    const bool rendered =
        writePdfPages(*this, file, QFileInfo(path).absolutePath(), printThreadCount(), error, control);
    // Not committed: an existing file stays as it was.
    if (!rendered || cancelled(control, error))
        return false;
    if (!file.commit()) {
        error = fileWriteError(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace marvolect
