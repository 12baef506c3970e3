// Browsing the records of the label's query: a trial run for the database
// dialog, loading the rows, showing one record bound into a copy of the
// label, and the values, order, search and visible fields of the record
// dialog. The document itself never holds a record's values.

#include "editor/LabelView.h"

#include "document/EtkLayout.h"
#include "editor/BusyWork.h"
#include "editor/DatabaseOptions.h"
#include "language/Translation.h"
#include "values/LabelDatabase.h"

#include <algorithm>
#include <utility>

namespace marvolect {

namespace {

// A trial shows this many rows and reads one more to know whether there are more.
constexpr int previewRows = 100;

// A cell as text: NULL and missing values are empty.
QString cellText(const QVariantMap& row, const QString& field)
{
    // A key the row lacks yields an invalid QVariant, which also counts as null, so a missing
    // field and a NULL cell both take the empty branch.
    const QVariant value = row.value(field);
    return value.isNull() ? QString() : value.toString();
}

} // namespace

// The document arrives by value, so binding the row and laying it out change only this copy; the
// caller's document keeps its saved values and only the returned renderer shows the record.
std::unique_ptr<LabelRenderer> LabelView::prepareRecordPreview(EtkDocument document, const QVariantMap& row,
                                                               QString& error, QStringList* pictureWarnings) const
{
    QString ignored;
    bindSqliteRow(document, row, ignored); // never fails: an unformattable value reads "Fehler"
    // Layout runs after binding, so it works from the record's values rather than the saved ones.
    updateEtkLayout(document);
    // The record's own pictures, as its label prints them.
    return preparePreview(document, error, &row, pictureWarnings);
}

// Takes over a renderer already built by prepareRecordPreview. The picture warnings are kept so
// that notePictureWarnings can add them to the status. The record number is 1-based; 0 means the
// saved values are shown.
void LabelView::showRecordPreview(std::unique_ptr<LabelRenderer> renderer, int number, QStringList pictureWarnings)
{
    m_renderer = std::move(renderer);
    m_recordPictureWarnings = std::move(pictureWarnings);
    decodePicturesLater();
    m_databaseRecord = number;
    emit databaseChanged();
    emit selectionChanged();
    update();
}

void LabelView::notePictureWarnings()
{
    // Splitting an empty string would give one empty element and so a blank first line, hence the
    // empty check.
    QStringList lines = m_status.isEmpty() ? QStringList() : m_status.split(QLatin1Char('\n'));
    // Each warning is added once. A warning already in the status is skipped, so showing the same
    // record again does not repeat it.
    for (const QString& warning : std::as_const(m_recordPictureWarnings)) {
        if (!lines.contains(warning))
            lines.append(warning);
    }
    setStatus(lines.join(QLatin1Char('\n')), m_error);
}

// With clear false the loaded rows and columns stay, and only the view falls back to the saved
// values (record 0).
void LabelView::resetDatabasePreview(bool clear)
{
    m_databaseRecord = 0;
    m_recordPictureWarnings.clear();
    if (clear) {
        m_databaseRecords.clear();
        m_databaseColumns.clear();
    }
    emit databaseChanged();
}

// A trial for the dialog: it uses a copy of the document's settings with the dialog's file, query
// and options, and never touches the loaded records or the shown record. The result holds either
// "error", or "columns", "rows" and "limited".
QVariantMap LabelView::previewDatabase(const QString& fileName, const QString& query,
                                       const QVariantMap& options) const
{
    EtkDatabaseSettings settings = m_currentState.document.database;
    settings.active = true;
    settings.fileName = fileName.trimmed();
    settings.query = query.trimmed();
    QString error;
    QList<DatabaseRow> rows;
    QStringList columns;
    if (!applyDatabaseOptions(settings, options, error))
        return {{QStringLiteral("error"), error}};
    applyProfilePassword(settings, options);
    // One row more than is shown is read. For example, 101 rows give 100 table rows and limited
    // true, while exactly 100 give limited false.
    if (!readSqliteRows(settings, labelFilePath(), rows, error, &columns, previewRows + 1))
        return {{QStringLiteral("error"), error}};
    // The password is remembered only after a read that succeeded.
    rememberDatabasePassword(settings);
    QVariantList table;
    for (qsizetype i = 0; i < std::min<qsizetype>(rows.size(), previewRows); ++i) {
        QStringList cells;
        // Cells follow the column order that the read returned, so each row lines up with
        // "columns".
        for (const QString& column : std::as_const(columns))
            cells.append(cellText(rows.at(i), column));
        table.append(cells);
    }
    return {{QStringLiteral("columns"), columns},
            {QStringLiteral("rows"), table},
            {QStringLiteral("limited"), rows.size() > previewRows}};
}

// With nothing loaded there are no columns to check against, so no field is reported as missing.
QStringList LabelView::missingDatabaseFields() const
{
    if (m_databaseColumns.isEmpty())
        return {};
    return missingBoundFieldNotes(m_currentState.document, m_databaseColumns);
}

void LabelView::noteMissingDatabaseFields()
{
    // The notes are added below the current status as plain notes, not as an error.
    QStringList lines = missingDatabaseFields();
    if (lines.isEmpty())
        return;
    if (!m_status.isEmpty())
        lines.prepend(m_status);
    setStatus(lines.join(QLatin1Char('\n')), false);
}

bool LabelView::readDatabaseRows(const EtkDatabaseSettings& settings, QList<DatabaseRow>& rows,
                                 QStringList& columns)
{
    // The loading flag is raised only inside the callback. The exchange at the end therefore
    // signals a change only when the flag was actually set, and it always leaves the flag false.
    QString error;
    bool cancelled = false;
    const bool read = readRecordsWhileBusy(
        settings, labelFilePath(), rows, columns, error,
        [this] {
            setStatus(tx("Die Datenbanksätze werden gelesen …"), false);
            m_databaseLoading = true;
            emit databaseLoadingChanged();
        },
        cancelled);
    if (std::exchange(m_databaseLoading, false))
        emit databaseLoadingChanged();
    // Cancellation is checked before the read result, so a cancelled read reports the cancel
    // rather than an error text.
    if (cancelled) {
        setStatus(tx("Das Lesen der Datenbanksätze wurde abgebrochen."), false);
        return false;
    }
    if (!read) {
        setStatus(error, true);
        return false;
    }
    return true;
}

void LabelView::cancelDatabaseLoad()
{
    // Cancels busy work only while a record load has marked itself as loading.
    if (m_databaseLoading)
        cancelBusyWork();
}

// Reloads the rows of the document's own query. If the read fails, the previously loaded records
// and the preview stay as they were.
bool LabelView::loadDatabaseRecords(bool selectFirst)
{
    if (!m_renderer || !m_currentState.document.database.active) {
        setStatus(tx("Für dieses Etikett ist keine Datenbankverbindung aktiv."), true);
        return false;
    }
    QList<DatabaseRow> rows;
    QStringList columns;
    if (!readDatabaseRows(m_currentState.document.database, rows, columns))
        return false;
    // The shown number is taken before showSavedValues, which resets it to 0.
    const int shown = m_databaseRecord;
    // The preview returns to the saved values before the records are replaced, so no renderer
    // bound to an old row stays on screen.
    if (!showSavedValues())
        return false;
    m_databaseRecords = std::move(rows);
    m_databaseColumns = std::move(columns);
    emit databaseChanged();
    bool shownNow = true;
    // If record 7 was shown and the reload returns 5 rows, 7 is out of range. The saved values
    // then stay on screen and the status reports 5 loaded records.
    if (m_databaseRecords.isEmpty())
        setStatus(tx("Die Datenbankabfrage liefert keine Datensätze."), false);
    else if (selectFirst)
        shownNow = showDatabaseRecord(1);
    else if (shown != 0 && shown <= m_databaseRecords.size())
        shownNow = showDatabaseRecord(shown);
    else
        setStatus(tx("%1 Datenbanksätze geladen.").arg(m_databaseRecords.size()), false);
    if (shownNow)
        noteMissingDatabaseFields();
    return shownNow;
}

bool LabelView::showDatabaseRecord(int number)
{
    // The number is 1-based. An invalid number, or a failed preview, leaves the current preview
    // unchanged.
    if (!m_renderer || number < 1 || number > m_databaseRecords.size())
        return false;
    QString error;
    QStringList pictureWarnings;
    std::unique_ptr<LabelRenderer> renderer =
        prepareRecordPreview(m_currentState.document, m_databaseRecords.at(number - 1), error, &pictureWarnings);
    if (!renderer) {
        setStatus(error, true);
        return false;
    }
    showRecordPreview(std::move(renderer), number, std::move(pictureWarnings));
    setStatus(tx("Datensatz %1 von %2.").arg(number).arg(m_databaseRecords.size()), false);
    notePictureWarnings();
    return true;
}

bool LabelView::showSavedValues()
{
    // Does nothing and succeeds when no record is shown.
    if (m_databaseRecord == 0)
        return true;
    QString error;
    std::unique_ptr<LabelRenderer> renderer = preparePreview(m_currentState.document, error);
    if (!renderer) {
        setStatus(error, true);
        return false;
    }
    m_renderer = std::move(renderer);
    // Passing false keeps the loaded records, so a record can be shown again without reading.
    resetDatabasePreview(false);
    emit selectionChanged();
    update();
    // The status is replaced by the renderer's warnings. With no warnings this clears it.
    setStatus(m_renderer->warnings().join(QLatin1Char('\n')), false);
    return true;
}

// Values come in the order of the fields asked for. An unknown field gives an empty string, and a
// number out of range gives an empty list.
QStringList LabelView::databaseRecordValues(int number, const QStringList& fields) const
{
    if (number < 1 || number > m_databaseRecords.size())
        return {};
    const QVariantMap& row = m_databaseRecords.at(number - 1);
    QStringList values;
    values.reserve(fields.size());
    for (const QString& field : fields)
        values.append(cellText(row, field));
    return values;
}

// Walks the records in the given display order and returns the 1-based number of the first one
// whose field starts with the prefix, ignoring case. An empty prefix matches the first valid
// entry. It returns 0 for an unknown field or no match.
int LabelView::findDatabaseRecord(const QString& field, const QString& prefix, const QVariantList& order) const
{
    if (!m_databaseColumns.contains(field))
        return 0;
    for (const QVariant& entry : order) {
        bool ok = false;
        const int number = entry.toInt(&ok);
        // Entries that are not integers, or that name no loaded record, are skipped.
        if (!ok || number < 1 || number > m_databaseRecords.size())
            continue;
        // A null text starts with nothing, so an empty value is compared as empty.
        const QString value = cellText(m_databaseRecords.at(number - 1), field);
        if (value.isEmpty() ? prefix.isEmpty() : value.startsWith(prefix, Qt::CaseInsensitive))
            return number;
    }
    return 0;
}

QVariantList LabelView::databaseRecordOrder(const QString& field, bool descending) const
{
    const bool sorted = m_databaseColumns.contains(field);
    // Although the method is const, it records the sort for later use. An unknown field clears the
    // sort field and yields the natural order 1 to n.
    m_recordSortField = sorted ? field : QString();
    m_recordSortDescending = descending;
    QVariantList numbers;
    numbers.reserve(m_databaseRecords.size());
    if (!sorted) {
        for (int number = 1; number <= m_databaseRecords.size(); ++number)
            numbers.append(number);
        return numbers;
    }
    // The order the print follows for the same field.
    for (int index : sortedRecordOrder(m_databaseRecords, field, descending))
        numbers.append(index + 1);
    return numbers;
}

// Keeps only loaded columns, each once, in the given order. They are stored as text, each followed
// by CRLF: ["Name", "Ort", "Name"] becomes "Name\r\nOrt\r\n".
bool LabelView::setDatabaseVisibleFields(const QStringList& fields)
{
    if (!m_renderer || !m_currentState.document.database.active)
        return false;
    QStringList kept;
    for (const QString& field : fields) {
        if (m_databaseColumns.contains(field) && !kept.contains(field))
            kept.append(field);
    }
    QString text;
    for (const QString& field : std::as_const(kept))
        text += field + QStringLiteral("\r\n");
    // Unchanged text succeeds without a commit.
    if (text == m_currentState.document.database.visibleFields)
        return true;
    const int shown = m_databaseRecord;
    EtkDocument document = m_currentState.document;
    document.database.visibleFields = text;
    if (!commit(std::move(document), m_currentState.selectedIndices))
        return false;
    // A record that was shown before the commit is shown again after it, using the number taken
    // beforehand.
    return shown > 0 ? showDatabaseRecord(shown) : true;
}

} // namespace marvolect
