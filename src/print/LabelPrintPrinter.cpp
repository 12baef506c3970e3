// A prepared job on printers: the paper for every page layout, the printers
// of linked labels, the variable locks and the page loop through the spool.

#include "print/LabelPrintJob_p.h"

#include "PrintSpool.h"
#include "PrinterDriver.h"
#include "language/Translation.h"
#include "print/PrinterSettings.h"
#include "values/GlobalVariables.h"

#include <QHash>
#include <QPageSize>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSet>

#include <cmath>
#include <map>

namespace marvolect {
namespace {

// The paper chosen for one page layout on one printer.
struct PaperChoice
{
    QPageLayout layout; // invalid when no paper takes the page
    int paperId = -1;   // >= 1 a paper number, 0 a custom size, -1 the driver's paper
};

// Per-printer cache: `base` is captured once by setUp, and `chosen` pairs each page layout already
// seen with the paper found for it, so each distinct layout is resolved only once per printer.
struct PrinterFormats
{
    QPageLayout base; // the printer's own paper, full page without margins
    QList<std::pair<QPageLayout, PaperChoice>> chosen;
};

// Builds an exact-size millimetre layout with zero margins in full-page mode; a turned paper keeps
// its listed size and only flips the orientation.
QPageLayout paperLayout(const QSizeF& sizeMm, bool landscape, const QString& name)
{
    QPageLayout layout(QPageSize(sizeMm, QPageSize::Millimeter, name, QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

QString number(double value)
{
    return QString::number(value, 'g', -1);
}

// Papers for a page, in the order findPaper tries them (it takes the first one the printer
// accepts): the custom size first only when the part asks for paper 0 and the printer takes custom
// sizes, then the part's own paper number, then every listed paper within 0.5 mm either way round,
// and last the custom size as a fallback.
QList<PaperChoice> paperCandidates(const QString& printer, const QSizeF& page, int partPaperId)
{
    const QList<PrinterPaper> papers = printerPapers(printer);
    const QSizeF largest = printerMaximumPaper(printer);
    const double w = page.width();
    const double h = page.height();
    bool upright = true;
    bool turned = false;
    // Without a known maximum, the custom size is always offered upright. Example: a 100×150 page
    // with a 160×110 maximum fails upright (150 > 110.5) but fits turned, so the custom candidate
    // is 150×100 landscape.
    if (largest.width() > 0 && largest.height() > 0) {
        upright = w <= largest.width() + 0.5 && h <= largest.height() + 0.5;
        turned = h <= largest.width() + 0.5 && w <= largest.height() + 0.5;
    }
    std::optional<PaperChoice> custom;
    if (upright)
        custom = PaperChoice{paperLayout({w, h}, false, QString()), 0};
    else if (turned)
        custom = PaperChoice{paperLayout({h, w}, true, QString()), 0};

    QList<std::pair<int, PaperChoice>> matching; // paper number as listed, candidate
    for (const PrinterPaper& paper : papers) {
        // Ids below 1 become -1 (the driver's paper), while `matching` keeps the listed number so
        // the part's paper is still compared by it.
        const int id = paper.id >= 1 ? paper.id : -1;
        const QSizeF size(paper.width, paper.height);
        if (std::abs(paper.width - w) <= 0.5 && std::abs(paper.height - h) <= 0.5)
            matching.append({paper.id, {paperLayout(size, false, paper.name), id}});
        else if (std::abs(paper.width - h) <= 0.5 && std::abs(paper.height - w) <= 0.5)
            matching.append({paper.id, {paperLayout(size, true, paper.name), id}});
    }

    QList<PaperChoice> candidates;
    if (custom && partPaperId == 0 && printerSupportsCustomPaper(printer))
        candidates.append(*custom);
    if (partPaperId >= 1) {
        for (const auto& [id, choice] : std::as_const(matching)) {
            if (id == partPaperId)
                candidates.append(choice);
        }
    }
    // The part's own paper appears again here; an earlier copy that the printer rejected is simply
    // tried once more.
    for (const auto& entry : std::as_const(matching))
        candidates.append(entry.second);
    if (custom)
        candidates.append(*custom);
    return candidates;
}

// The state of one print: the printers it uses and each page's paper.
class PrinterPlan
{
public:
    // `notes` may be null; then nothing is reported, and missing printers still fall back to the
    // main one.
    PrinterPlan(const LabelPrintJob& job, QList<QString>* notes) : m_job(job), m_notes(notes) {}

    // Driver settings are applied before the layout is read, so `base` reflects the driver's
    // paper. A printer already planned keeps its first base and its cached choices.
    void setUp(QPrinter& printer, bool driverSettings)
    {
        printer.setDocName(m_job.title());
        printer.setCopyCount(1);
        if (driverSettings)
            m_job.applyDriverSettings(printer);
        printer.setFullPage(true);
        if (m_formats.count(&printer))
            return;
        QPageLayout base = printer.pageLayout();
        base.setMode(QPageLayout::FullPageMode);
        base.setMargins(QMarginsF(), QPageLayout::OutOfBoundsPolicy::Reject);
        m_formats[&printer] = {base, {}};
    }

    // The printer of the page: the main printer, or the installed printer
    // a linked label names. False with the error set.
    QPrinter* printerFor(QPrinter& main, const LabelPrintJob::Part& part, bool partPrinters, QString& error)
    {
        const QString& name = part.printerName;
        if (!partPrinters || name.isEmpty() || name == main.printerName())
            return &main;
        // Each missing name is noted only once, through m_missing, however many pages name it.
        if (QPrinterInfo::printerInfo(name).isNull()) {
            // Labels from elsewhere name printers that are not here.
            if (m_notes && !m_missing.contains(name)) {
                m_missing.insert(name);
                m_notes->append(tx("Drucker „%1“ des Folgeetiketts „%2“ ist nicht installiert; die Seiten gehen an „%3“.")
                                    .arg(name, part.name, main.printerName()));
            }
            return &main;
        }
        // Linked printers are created once per name and owned by the plan; the pointers handed out
        // stay valid while the plan lives.
        if (auto it = m_owned.find(name); it != m_owned.end())
            return it->second.get();
        std::unique_ptr<QPrinter> printer = makePrinter(name);
        if (!printer) {
            error = tx("Drucker „%1“ des Folgeetiketts „%2“ ist nicht verfügbar.").arg(name, part.name);
            return nullptr;
        }
        if (!printer->isValid() || printer->outputFormat() != QPrinter::NativeFormat) {
            error = tx("Drucker „%1“ unterstützt keinen nativen Auftrag.").arg(name);
            return nullptr;
        }
        // Only linked printers get driver settings here; print sets up the main printer without
        // them.
        setUp(*printer, true);
        return m_owned.emplace(name, std::move(printer)).first->second.get();
    }

    // Appends one entry per page to `printers`, `layouts` and `paperIds`, in page order, so the
    // three lists always have the same length. The cache lookup needs an exactly equal layout.
    bool choosePaper(QPrinter& printer, const LabelPrintJob::Page& page, int partPaperId, QString& error)
    {
        PrinterFormats& formats = m_formats[&printer];
        std::optional<PaperChoice> choice;
        for (const auto& [layout, chosen] : std::as_const(formats.chosen)) {
            if (layout == page.layout) {
                choice = chosen;
                break;
            }
        }
        const QSizeF size = page.layout.fullRect(QPageLayout::Millimeter).size();
        if (!choice) {
            choice = findPaper(printer, formats.base, page.layout, partPaperId);
            if (!choice->layout.isValid()) {
                error = tx("Der Drucker unterstützt das Seitenformat %1 × %2 mm nicht.")
                            .arg(number(size.width()), number(size.height()));
                return false;
            }
            // The note appears when the chosen paper differs from the label by more than 0.5 mm,
            // i.e. the label is printed at its own size on larger paper.
            if (m_notes && !layoutMatches(choice->layout, page.layout)) {
                const QSizeF paper = choice->layout.fullRect(QPageLayout::Millimeter).size();
                m_notes->append(tx("Etikett %1 × %2 mm auf Druckerpapier %3 × %4 mm, im Originalmaßstab.")
                                    .arg(number(size.width()), number(size.height()), number(paper.width()),
                                         number(paper.height())));
            }
            // Only successful choices are cached; a failure returns before this line.
            formats.chosen.append({page.layout, *choice});
        }
        printers.append(&printer);
        layouts.append(choice->layout);
        paperIds.append(choice->paperId);
        return true;
    }

    // Parallel per-page lists that render consumes.
    QList<QPrinter*> printers;
    QList<QPageLayout> layouts;
    QList<int> paperIds;

private:
    // Each setPrinterLayout call changes the printer, so a success leaves it on that paper.
    // Non-native output first tries the page itself. The last resort is the printer's base paper,
    // first in its own orientation and then turned, if the page fits within 0.5 mm. Example: an A4
    // portrait base (210×297) and a 250×100 page fail portrait but fit landscape (297×210).
    static PaperChoice findPaper(QPrinter& printer, const QPageLayout& base, const QPageLayout& page, int partPaperId)
    {
        const QSizeF size = page.fullRect(QPageLayout::Millimeter).size();
        if (printer.outputFormat() == QPrinter::NativeFormat) {
            for (const PaperChoice& candidate : paperCandidates(printer.printerName(), size, partPaperId)) {
                if (setPrinterLayout(printer, candidate.layout, false))
                    return candidate;
            }
        } else if (setPrinterLayout(printer, page, false)) {
            return {page, -1};
        }
        for (const QPageLayout::Orientation orientation :
             {base.orientation(), base.orientation() == QPageLayout::Portrait ? QPageLayout::Landscape
                                                                               : QPageLayout::Portrait}) {
            QPageLayout paper = base;
            paper.setOrientation(orientation);
            const QSizeF full = paper.fullRect(QPageLayout::Millimeter).size();
            if (size.width() <= full.width() + 0.5 && size.height() <= full.height() + 0.5
                && setPrinterLayout(printer, paper, false))
                return {paper, -1};
        }
        return {QPageLayout(), -1};
    }

    const LabelPrintJob& m_job;
    QList<QString>* m_notes;
    // Keyed by printer address: the main printer and each owned one.
    std::map<QPrinter*, PrinterFormats> m_formats;
    std::map<QString, std::unique_ptr<QPrinter>> m_owned;
    QSet<QString> m_missing;
};

} // namespace

// Orientation counts only through fullRect, so a 50×100 landscape paper matches a 100×50 portrait
// page; any mode other than full page never matches.
bool layoutMatches(const QPageLayout& got, const QPageLayout& wanted)
{
    if (got.mode() != QPageLayout::FullPageMode)
        return false;
    const QRectF a = got.fullRect(QPageLayout::Millimeter);
    const QRectF b = wanted.fullRect(QPageLayout::Millimeter);
    return std::abs(a.width() - b.width()) <= 0.5 && std::abs(a.height() - b.height()) <= 0.5;
}

// Success is judged by reading the layout back, since the printer may adjust or refuse the
// requested one.
bool setPrinterLayout(QPrinter& printer, const QPageLayout& layout, bool viaEngine)
{
    if (viaEngine && printer.outputFormat() == QPrinter::NativeFormat && printer.printEngine())
        printer.printEngine()->setProperty(QPrintEngine::PPK_QPageLayout, QVariant::fromValue(layout));
    else
        printer.setPageLayout(layout);
    return layoutMatches(printer.pageLayout(), layout);
}

// Settings stored with the job for this printer name take precedence; without them the user's
// stored settings apply.
void LabelPrintJob::applyDriverSettings(QPrinter& printer) const
{
    const QString name = printer.printerName();
    const auto it = m_printerSettings.constFind(name);
    if (it == m_printerSettings.cend()) {
        applyPrinterSettings(printer, storedPrinterSettings(name));
        return;
    }
    // Windows driver bytes alone mean nothing to a CUPS queue: the user's
    // stored options for it apply rather than none.
    QByteArray devMode;
    QHash<QString, QString> options;
    splitPrinterSettings(it.value(), devMode, options);
    applyPrinterSettings(printer, !devMode.isEmpty() && options.isEmpty() ? storedPrinterSettings(name) : it.value());
}

// Every page gets its printer and paper before any spool, lock or rendering, so an unsupported
// page or missing printer fails before anything is output or locked.
bool LabelPrintJob::print(QPrinter& printer, QString& error, QList<QString>* notes, const LabelPrintControl& control,
                          bool partPrinters, PrintSpool* spool) const
{
    error.clear();
    if (notes)
        notes->clear();
    if (cancelled(control, error))
        return false;
    if (!printer.isValid()) {
        error = tx("Der gewählte Drucker ist nicht verfügbar.");
        return false;
    }
    if (m_pages.isEmpty()) {
        error = tx("Der Druckauftrag ist nicht vorbereitet.");
        return false;
    }
    // Owns the linked labels' printers; declared before the spool, which
    // may still point one of them at its folder.
    PrinterPlan plan(*this, notes);
    // Main printer without driver settings: its current setup, as passed in, stays as it is.
    plan.setUp(printer, false);
    for (const Page& page : m_pages) {
        if (cancelled(control, error))
            return false;
        const Part& part = m_parts.value(page.part);
        QPrinter* target = plan.printerFor(printer, part, partPrinters, error);
        if (!target || !plan.choosePaper(*target, page, part.paperId, error))
            return false;
    }
    // Owns the spool only when none was passed in; being declared after the plan, it is destroyed
    // before the plan's printers.
    std::unique_ptr<PrintSpool> queues;
    if (!spool) {
        queues = makeCupsSpool(error);
        if (!queues)
            return false;
        spool = queues.get();
    }
    // Values are locked only after planning succeeded, and stay locked until this function
    // returns.
    GlobalVariableLocks locks;
    if (!lockGlobalValues(locks, error, control))
        return false;
    GlobalValueWriteBack globals(*this, locks);
    if (!render(printer, error, control, &plan.printers, &plan.layouts, &globals, &plan.paperIds, spool))
        return false;
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        error = tx("Der Drucker meldet einen Fehler oder hat den Auftrag abgebrochen.");
        return false;
    }
    // A spool that delivers only at the end: its file stands, then the
    // values it printed; a value that cannot be put in place takes the file
    // back, so that no number stands twice.
    if (!spool->deliversSegments()) {
        // Order matters: values are staged, then the spool file delivered, then the values
        // committed; a failed commit withdraws the delivered file. A spool that delivers segments
        // skips this block.
        if (!globals.stage(error) || !spool->deliver(error))
            return false;
        if (!globals.commit(error)) {
            spool->withdraw();
            return false;
        }
    }
    return true;
}

} // namespace marvolect
