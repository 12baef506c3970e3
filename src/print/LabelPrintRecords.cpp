// Database records of the top label: which rows, in which order, and how
// many labels each asks for.

#include "print/LabelPrintJob_p.h"
#include "print/LabelPrintRuns_p.h"

#include "language/Translation.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QMutex>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <deque>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

namespace marvolect {

namespace {

constexpr int kMaxRecordQuantity = 10000;

// The labels one record asks for, 0..10000, or -1 with `error` set.
int printQuantity(const EtkPrintSettings& settings, const DatabaseRow& record, int quantity, QString& error)
{
    if (settings.databasePrintMode == 3)
        return 1;
    if (settings.databasePrintMode != 1 && settings.databasePrintMode != 2)
        return quantity;
    const QString invalid = tx("Die Datenbank-Druckmenge „%1“ ist ungültig.").arg(settings.quantityField);
    bool ok = false;
    int number = 0;
    if (settings.databasePrintMode == 1) {
        number = settings.quantityField.trimmed().toInt(&ok, 10);
        if (!ok) {
            error = invalid;
            return -1;
        }
    } else {
        QVariant value;
        if (!sqliteField(record, settings.quantityField, value)) {
            error = invalid;
            return -1;
        }
        number = value.isNull() ? 0 : value.toString().trimmed().toInt(&ok, 10);
        if (!ok) {
            error = tx("Menge in der Datenbank nicht definiert!\nEs kann nichts gedruckt werden.");
            return -1;
        }
    }
    if (number < 0 || number > kMaxRecordQuantity) {
        error = invalid;
        return -1;
    }
    return number;
}

// The label cells that `records` records ask for, each printed `copies`
// times; `rowAt(i)` gives record i of them where each record has its own
// quantity. A quantity that is not valid counts for nothing here: placing
// that record reports it.
template<typename RowAt>
qint64 recordCells(const EtkPrintSettings& settings, qint64 records, RowAt rowAt, int quantity, qint64 copies)
{
    QString ignored;
    if (settings.databasePrintMode != 2)
        return records * std::max(0, printQuantity(settings, {}, quantity, ignored)) * copies;
    qint64 cells = 0;
    for (qint64 i = 0; i < records; ++i)
        cells += std::max(0, printQuantity(settings, rowAt(i), quantity, ignored)) * copies;
    return cells;
}

// Whether `cells` more label cells fit beside the `placed` ones; false
// with the message.
bool cellsFit(qint64 cells, qint64 placed, QString& error)
{
    if (cells <= kMaxPrintCells - placed)
        return true;
    error = tx("Der Druckauftrag umfasst mehr als %1 Etiketten.").arg(kMaxPrintCells);
    return false;
}

// A stored decimal number, or `fallback` when it does not parse.
int storedNumber(const QString& text, int fallback)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok, 10);
    return ok ? number : fallback;
}

// Rows handed over together: the first labels can be built while later
// rows are still read.
constexpr qsizetype kRowChunk = 64;
// Fewer rows are read sooner on the placing thread itself: a reading
// thread of its own costs more than it saves.
constexpr qint64 kMinStreamedRows = 2000;
// How often a placing thread waiting for rows looks for a cancel.
constexpr int kRowCancelPollMs = 50;

// Reads a query's rows on a thread of its own while the calling thread
// places the rows already read.
class RowReader
{
public:
    RowReader(const EtkDatabaseSettings& settings, const QString& labelPath, qint64 maxRows, qint64 skipRows,
              const QStringList& fields)
    {
        m_thread = std::thread([this, settings, labelPath, maxRows, skipRows, fields] {
            QString error;
            const auto stop = [this] { return m_stop.load(std::memory_order_relaxed); };
            const auto take = [this](QList<DatabaseRow>&& rows) {
                QMutexLocker locker(&m_mutex);
                m_chunks.push_back(std::move(rows));
                m_changed.wakeAll();
                return !m_stop.load(std::memory_order_relaxed);
            };
            const bool read =
                readSqliteRowChunks(settings, labelPath, error, maxRows, stop, skipRows, kRowChunk, take, &fields);
            QMutexLocker locker(&m_mutex);
            m_error = read ? QString() : error;
            m_done = true;
            m_changed.wakeAll();
        });
    }

    ~RowReader()
    {
        m_stop = true;
        m_thread.join();
    }

    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // The next rows; false at the end (with `error` set when reading
    // failed) or when `cancelled` said so while waiting.
    bool next(QList<DatabaseRow>& rows, QString& error, const std::function<bool()>& cancelled)
    {
        QMutexLocker locker(&m_mutex);
        while (m_chunks.empty() && !m_done) {
            m_changed.wait(&m_mutex, kRowCancelPollMs);
            locker.unlock();
            if (cancelled())
                return false;
            locker.relock();
        }
        if (m_chunks.empty()) {
            error = m_error;
            return false;
        }
        rows = std::move(m_chunks.front());
        m_chunks.pop_front();
        return true;
    }

private:
    std::atomic<bool> m_stop = false;
    QMutex m_mutex;
    QWaitCondition m_changed;
    std::deque<QList<DatabaseRow>> m_chunks;
    bool m_done = false;
    QString m_error;
    std::thread m_thread;
};

} // namespace

QList<int> sortedRecordOrder(const QList<DatabaseRow>& rows, const QString& field, bool descending)
{
    // One sort key per record instead of collating inside the comparison.
    // Qt's collator of the C locale compares code points and ignores the
    // numeric mode; English collates like the root order and keeps it.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::optional<QCollatorSortKey>> keys;
    keys.reserve(rows.size());
    for (const DatabaseRow& row : rows) {
        QVariant value;
        const bool present = sqliteField(row, field, value) && !value.isNull();
        keys.push_back(present ? std::optional(collator.sortKey(value.toString())) : std::nullopt);
    }
    QList<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const auto& ka = keys[a];
        const auto& kb = keys[b];
        if (!ka || !kb)
            return descending ? (ka && !kb) : (!ka && kb);
        const int result = ka->compare(*kb);
        return descending ? result > 0 : result < 0;
    });
    return order;
}

bool LabelPrintJob::Preparation::placeChosenRecords(int quantity)
{
    const qint64 copies = qint64(part->copies) * (options.labelSets - set);
    const auto rowAt = [this](qint64 i) -> const DatabaseRow& { return options.records.at(i).values; };
    if (!cellsFit(recordCells(part->settings, options.records.size(), rowAt, quantity, copies), cellsPlaced, error))
        return false;
    for (const SelectedDatabaseRow& row : options.records) {
        int count = quantity;
        if (part->settings.databasePrintMode == 2)
            count = printQuantity(part->settings, row.values, quantity, error);
        if (!placeRecord(row.values, row.number, count))
            return false;
    }
    return true;
}

namespace {

// The first record (from 1) and the record count (0 = all) of a print.
std::pair<int, qint64> recordRange(const LabelPrintOptions& options, const EtkPrintSettings& settings)
{
    int first = options.firstRecord;
    if (first < 1) {
        first = storedNumber(settings.firstRecord, 1);
        if (first < 2)
            first = 1;
    }
    qint64 count = options.recordCount; // 0 = all
    if (count < 0) {
        count = storedNumber(settings.recordCount, 0);
        if (count < 0)
            count = 0;
    }
    return {first, count};
}

} // namespace

bool printFits(const EtkDocument& document, const LabelPrintOptions& options, const QList<DatabaseRow>* rows,
               QString& error)
{
    const qint64 copies = qint64(options.copiesPerLabel) * options.labelSets;
    if (!options.useDatabase || !document.database.active)
        return cellsFit(qint64(options.quantity) * copies, 0, error);
    const EtkPrintSettings settings = document.printSettings.value_or(EtkPrintSettings{});
    if (!options.records.isEmpty()) {
        const auto rowAt = [&](qint64 i) -> const DatabaseRow& { return options.records.at(i).values; };
        return cellsFit(recordCells(settings, options.records.size(), rowAt, options.quantity, copies), 0, error);
    }
    if (!rows) {
        // A query yields at least one record, or the print fails anyway.
        if (settings.databasePrintMode == 2)
            return true;
        return cellsFit(recordCells(settings, 1, [](qint64) { return DatabaseRow(); }, options.quantity, copies), 0,
                        error);
    }
    const auto [first, count] = recordRange(options, settings);
    qint64 records = std::max<qint64>(0, rows->size() - (first - 1));
    if (count > 0)
        records = std::min(records, count);
    const auto rowAt = [&](qint64 i) -> const DatabaseRow& { return rows->at(first - 1 + i); };
    return cellsFit(recordCells(settings, records, rowAt, options.quantity, copies), 0, error);
}

bool LabelPrintJob::Preparation::placeQueryRecords(const QString& labelPath, int quantity)
{
    const auto [first, count] = recordRange(options, part->settings);
    const qint64 last = count > 0 ? first - 1 + count : 0;

    // Without a sort the rows after the last printed one are never needed.
    const bool sorted = !options.sortField.isEmpty();
    bool stopped = false;
    auto cancel = [&] {
        stopped = stopped || cancelled(control, error);
        return stopped;
    };
    // Nor are the rows before the first one kept: a long table printed in
    // several jobs reads each job's rows only.
    const qint64 skipped = sorted ? 0 : first - 1;
    // Nor the columns the label does not take: a table's large cells cost
    // nothing where the label does not show them.
    QStringList fields = labelRecordFields(*part->document);
    if (part->settings.databasePrintMode == 2)
        fields.append(part->settings.quantityField);
    if (sorted)
        fields.append(options.sortField);
    bool fieldsChecked = false;
    const auto place = [&](const DatabaseRow& row, qint64 number) {
        if (!fieldsChecked) {
            fieldsChecked = true;
            for (const QString& note : missingBoundFieldNotes(*part->document, row.keys())) {
                if (!job.m_notes.contains(note))
                    job.m_notes.append(note);
            }
        }
        return placeRecord(row, number, printQuantity(part->settings, row, quantity, error));
    };
    // All the cells the records ask for are counted before the first is
    // built: rows are placed as they come only where their count cannot
    // pass the limit.
    const qint64 copies = qint64(part->copies) * (options.labelSets - set);
    QString unused;
    const bool countFits = count > 0 && part->settings.databasePrintMode != 2
        && cellsFit(recordCells(part->settings, count, [](qint64) { return DatabaseRow(); }, quantity, copies),
                    cellsPlaced, unused);
    if (!sorted && countFits && printThreadCount() > 1 && count > kMinStreamedRows) {
        // Unsorted rows are placed as they come, while later ones are read.
        RowReader reader(part->document->database, labelPath, count, skipped, fields);
        const auto poll = [&] { return stopped = cancelled(control, error); };
        qint64 number = first;
        QList<DatabaseRow> rows;
        QString readError;
        while (reader.next(rows, readError, poll)) {
            for (const DatabaseRow& row : std::as_const(rows)) {
                if (!place(row, number++))
                    return false;
            }
        }
        if (stopped)
            return false;
        if (!readError.isEmpty()) {
            error = readError;
            return false;
        }
        return true;
    }
    QList<DatabaseRow> rows;
    if (!readSqliteRows(part->document->database, labelPath, rows, error, nullptr, sorted ? 0 : count, cancel,
                        skipped, &fields)) {
        if (stopped)
            error = tx("Der Druckauftrag wurde abgebrochen.");
        return false;
    }
    if (sorted) {
        QList<DatabaseRow> ordered;
        ordered.reserve(rows.size());
        for (int index : sortedRecordOrder(rows, options.sortField, options.descending))
            ordered.append(std::move(rows[index]));
        rows = std::move(ordered);
    }

    const qint64 end = last > 0 ? std::min<qint64>(skipped + rows.size(), last) : skipped + rows.size();
    const auto rowAt = [&](qint64 i) -> const DatabaseRow& { return rows.at(first - 1 - skipped + i); };
    if (!cellsFit(recordCells(part->settings, end - (first - 1), rowAt, quantity, copies), cellsPlaced, error))
        return false;
    for (qint64 i = first - 1; i < end; ++i) {
        if (!place(rows.at(i - skipped), i + 1))
            return false;
    }
    return true;
}

} // namespace marvolect
