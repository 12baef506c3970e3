// The whole job: options checked, every label set prepared, and the result
// taken over only when everything succeeded.

#include "print/LabelPrintJob_p.h"

#include "language/Translation.h"
#include "print/PrinterSettings.h"

#include <QFileInfo>
#include <QSet>

namespace marvolect {

namespace {

// Cap shared by the quantity, the copies per label and the label sets: each must lie in 1..10000.
constexpr int kMaxQuantity = 10000;

// The first option outside its range, named with its value and the range;
// empty when all are valid.
QString invalidOption(const LabelPrintOptions& options)
{
    // Fills the three placeholders in order with the option's name, its value and the allowed
    // text.
    const auto outside = [](const QString& name, int value, const QString& allowed) {
        return tx("Die Druckoptionen sind ungültig: %1 ist %2, erlaubt ist %3.").arg(name, QString::number(value), allowed);
    };
    const auto range = [](int low, int high) { return tx("%1 bis %2").arg(low).arg(high); };
    const QString upToLimit = range(1, kMaxQuantity);
    // Checked in this order, and only the first option out of range is reported: quantity 0 with
    // rotation 45 names only the quantity.
    if (options.quantity < 1 || options.quantity > kMaxQuantity)
        return outside(tx("die Menge"), options.quantity, upToLimit);
    if (options.firstRecord < 0)
        return outside(tx("der erste Datensatz"), options.firstRecord, tx("0 oder mehr"));
    if (options.recordCount < -1)
        return outside(tx("die Anzahl der Datensätze"), options.recordCount, tx("-1 oder mehr"));
    if (options.startSlot < 1)
        return outside(tx("das Startfeld"), options.startSlot, tx("1 oder mehr"));
    if (options.copiesPerLabel < 1 || options.copiesPerLabel > kMaxQuantity)
        return outside(tx("die Zahl der Kopien je Etikett"), options.copiesPerLabel, upToLimit);
    if (options.labelSets < 1 || options.labelSets > kMaxQuantity)
        return outside(tx("die Zahl der Sätze"), options.labelSets, upToLimit);
    if (options.rotation != 0 && options.rotation != 90 && options.rotation != 180 && options.rotation != 270)
        return outside(tx("die Drehung"), options.rotation, tx("0, 90, 180 oder 270"));
    return {};
}

} // namespace

QStringList& skippedLinkedLabels()
{
    // One list per thread, so jobs prepared on different threads keep their notes apart; prepare
    // clears it at its start.
    thread_local QStringList skipped;
    return skipped;
}

bool LabelPrintJob::prepare(const EtkDocument& document, const QString& documentPath,
                            const LabelPrintOptions& options, QString& error, const LabelPrintControl& control)
{
    // Everything is reset first, so a prepare that fails at any later step leaves the job empty.
    m_pages.clear();
    m_parts.clear();
    m_counterUpdates.clear();
    m_inputUpdates.clear();
    m_counterStarts.clear();
    m_globalChanges.clear();
    m_title.clear();
    m_notes.clear();
    m_standInPictures = 0;
    m_pictures.reset();
    m_firstPartPageCount = 0;
    skippedLinkedLabels().clear();
    error.clear();

    if (cancelled(control, error))
        return false;
    error = invalidOption(options);
    // No query rows are known yet, so printFits counts without them.
    if (!error.isEmpty() || !printFits(document, options, nullptr, error))
        return false;

    // The state keeps references to options, control and error, which must outlive it; it builds
    // the pages into its own job, not into this one.
    Preparation state(options, control, error);
    // Empty when the path is empty or names no existing file; the label then adds no ancestor to
    // the link walk's chain.
    const QString canonical = QFileInfo(documentPath).canonicalFilePath();
    if (!canonical.isEmpty())
        state.chain.append(canonical);
    for (state.set = 0; state.set < options.labelSets; ++state.set) {
        // Every set starts from the same global values.
        for (auto it = state.initialValues.cbegin(); it != state.initialValues.cend(); ++it)
            state.job.m_globalChanges[it.key()].value = it.value();
        // failAfterPending builds the pending instances first, so an earlier instance's failure
        // overrides this error, and then returns false.
        if (!prepareLabelFile(state, document, documentPath, options.quantity, QString()))
            return state.failAfterPending();
        if (cancelled(control, error))
            return state.failAfterPending();
    }
    // Builds the batches still pending; its false comes with the first failing instance's error.
    if (!state.preparePending())
        return false;
    state.summarisePictures();
    if (state.job.m_pages.isEmpty()) {
        error = tx("Der Druckauftrag enthält keine Etiketten mit positiver Menge.");
        return false;
    }

    // Taken over only at the end, so each return above leaves this job with no pages.
    LabelPrintJob& job = state.job;
    job.m_title = QFileInfo(documentPath).fileName();
    if (job.m_title.isEmpty())
        job.m_title = tx("Marvolect Vyx – Etikett");
    job.m_rotation = options.rotation;
    job.m_printerSettings = options.printerSettings;
    // insert replaces an entry, so the settings stored in the label win over the caller's for the
    // same printer.
    const EtkLabelPrinterSettings& own = document.printerSettings;
    if (own.inLabel && !own.printer.isEmpty()) {
        const QByteArray blob = joinPrinterSettings(own.devmode, own.cups);
        if (!blob.isEmpty())
            job.m_printerSettings.insert(own.printer, blob);
    }
    // Drops repeated notes and keeps the order in which each was first noted.
    QSet<QString> seen;
    for (const QString& note : std::as_const(skippedLinkedLabels())) {
        if (!seen.contains(note)) {
            seen.insert(note);
            job.m_notes.append(note);
        }
    }
    *this = std::move(job);
    return true;
}

} // namespace marvolect
