// The global variable files a print changes, locked for the whole print,
// and what a print writes back into its label.

#include "print/LabelPrintJob_p.h"

#include "language/Translation.h"
#include "values/GlobalVariables.h"
#include "values/LabelCounters.h"

#include <QFileInfo>

namespace marvolect {

// Locks every changed global variable file and checks that its content is still what the print was
// prepared from. On a lock or read failure, a changed file or cancellation it returns false with
// `error` set. Locks taken before the failure stay in `locks` for the caller.
bool LabelPrintJob::lockGlobalValues(GlobalVariableLocks& locks, QString& error,
                                     const LabelPrintControl& control) const
{
    error.clear();
    // Always in key order, so two prints never wait for each other crosswise.
    for (auto it = m_globalChanges.cbegin(); it != m_globalChanges.cend(); ++it) {
        if (cancelled(control, error))
            return false;
        const GlobalChange& change = it.value();
        if (!change.changed)
            continue;
        auto lock = std::make_unique<GlobalVariableLock>(change.path);
        if (!lock->lock(error))
            return false;
        bool changedSince = false;
        if (QFileInfo::exists(change.path)) {
            QString content;
            if (!lock->read(content, error))
                return false;
            // The file exists. It counts as changed if no value was recorded, because it was
            // missing at preparation, or if its text differs: recorded "12", now "13" fails.
            changedSince = !change.fileValue || content != *change.fileValue;
        } else {
            // A missing file counts as changed only if it had a recorded value.
            changedSince = change.fileValue.has_value();
        }
        if (changedSince) {
            error = tx("„%1“ wurde während der Druckvorbereitung geändert. Den Druck erneut aufrufen.").arg(change.name);
            return false;
        }
        // `try_emplace` leaves an entry already held for this key in place.
        locks.try_emplace(it.key(), std::move(lock));
    }
    // Checked once more after the last lock, so a cancellation during the final lock still stops
    // the print.
    return !cancelled(control, error);
}

// Null for a key this write-back holds no lock for.
GlobalVariableLock* GlobalValueWriteBack::lockOf(const QString& key) const
{
    const auto held = m_locks.find(key);
    return held == m_locks.end() ? nullptr : held->second.get();
}

// Each key a page writes must already be locked. Pages are added in print order, so the pending
// value per key is the last page's.
bool GlobalValueWriteBack::addPage(const LabelPrintJob::Page& page, QString& error)
{
    for (auto it = page.globalValues.cbegin(); it != page.globalValues.cend(); ++it) {
        if (!lockOf(it.key())) {
            error = tx("„%1“ ist für den Druck nicht gesperrt.").arg(m_job.globalChanges().value(it.key()).name);
            return false;
        }
        m_pending.insert(it.key(), it.value()); // a later page's value replaces an earlier one
    }
    return true;
}

// Relies on `addPage` having let only locked keys into `m_pending`. `m_staged` records what `drop`
// must undo.
bool GlobalValueWriteBack::stage(QString& error)
{
    error.clear();
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (!lockOf(it.key())->stage(it.value(), error)) {
            // One failed value undoes every value staged so far, so none is committed.
            drop();
            return false;
        }
        m_staged.append(it.key());
    }
    return true;
}

// Tries every staged value even after a failure and keeps only the first error message. A false
// result can therefore leave some values committed.
bool GlobalValueWriteBack::commit(QString& error)
{
    error.clear();
    m_pending.clear();
    for (const QString& key : std::exchange(m_staged, {})) {
        QString failed;
        if (!lockOf(key)->commitStaged(failed) && error.isEmpty())
            error = failed; // the other values still stand: their pages are out
    }
    return error.isEmpty();
}

// Forgets pending values and unstages staged ones. Files already committed keep their values.
void GlobalValueWriteBack::drop()
{
    m_pending.clear();
    for (const QString& key : std::exchange(m_staged, {}))
        lockOf(key)->dropStaged();
}

// Indices outside the document's objects are skipped.
void LabelPrintJob::applyCounterUpdates(EtkDocument& document) const
{
    const qint64 count = document.objects.size();
    for (const LabelPrintCounterUpdate& update : m_counterUpdates) {
        if (update.index >= 0 && update.index < count)
            document.objects[update.index].text = update.value;
    }
}

// Counts cells on the first `pages` pages, capped at the pages there are. With pages of 4, 4 and 2
// cells and `pages` 2, the result is 8.
qint64 LabelPrintJob::labelsOnPages(int pages) const
{
    qint64 labels = 0;
    for (int n = 0; n < pages && n < m_pages.size(); ++n)
        labels += m_pages.at(n).cells.size();
    return labels;
}

// Empty when no label reached the printer.
QString LabelPrintJob::handedOverNote(int pages) const
{
    const qint64 labels = labelsOnPages(pages);
    return labels > 0 ? tx("%1 Etikett(en) wurden bereits an den Drucker übergeben.").arg(labels) : QString();
}

// `handedOver` 0 means nothing was printed, so the label stays unchanged. A negative value or one
// of at least `m_firstPartPageCount` applies the full counter updates. Anything between recomputes
// each counter from what was actually handed over.
void LabelPrintJob::applyDocumentUpdates(EtkDocument& document, int handedOver) const
{
    if (handedOver == 0)
        return;
    const qint64 count = document.objects.size();
    const bool partial = handedOver > 0 && handedOver < m_firstPartPageCount;
    if (!partial) {
        applyCounterUpdates(document);
    } else {
        const qint64 labels = labelsOnPages(handedOver);
        // In sheet mode, an object that does not repeat on the sheet advances once per page
        // instead of once per label.
        const bool sheet = !m_pages.isEmpty() && m_pages.first().repeatsOnSheet;
        for (qint64 index = 0; index < count; ++index) {
            EtkObject& object = document.objects[index];
            if (!advancesCounter(object))
                continue;
            // Counting restarts from the recorded start value, so the object's current text is not
            // advanced twice.
            if (const auto start = m_counterStarts.constFind(index); start != m_counterStarts.cend())
                object.text = start.value();
            // With 2 of 5 pages handed over and 4 cells each, `labels` is 8. A sheet object not
            // repeated on the sheet takes 2 steps, every other counter takes 8.
            const qint64 steps = sheet && !object.repeatOnSheet ? handedOver : labels;
            QString text;
            QString ignored;
            if (labelSerialValue(object, steps, text, ignored))
                object.text = text;
        }
    }
    // Input values go only into objects whose `dataMode` is 2.
    for (auto it = m_inputUpdates.cbegin(); it != m_inputUpdates.cend(); ++it) {
        if (it.key() >= 0 && it.key() < count && document.objects.at(it.key()).dataMode == 2)
            document.objects[it.key()].text = it.value();
    }
    // Walks back from the last page handed over to the nearest page with record values. Those
    // values go into objects whose `dataMode` is 3.
    const qint64 pages = partial ? handedOver : m_firstPartPageCount;
    for (qint64 n = std::min<qint64>(pages, m_pages.size()) - 1; n >= 0; --n) {
        const QList<LabelPrintCounterUpdate>& values = m_pages.at(n).recordValues;
        if (values.isEmpty())
            continue;
        for (const LabelPrintCounterUpdate& value : values) {
            if (value.index >= 0 && value.index < count && document.objects.at(value.index).dataMode == 3)
                document.objects[value.index].text = value.value;
        }
        // Only that one page's record values are used.
        break;
    }
}

// True if any counter update, input update or page record value exists.
bool LabelPrintJob::hasDocumentUpdates() const
{
    if (!m_counterUpdates.isEmpty() || !m_inputUpdates.isEmpty())
        return true;
    return std::any_of(m_pages.cbegin(), m_pages.cend(), [](const Page& page) { return !page.recordValues.isEmpty(); });
}

} // namespace marvolect
