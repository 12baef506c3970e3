// The SQLite workbench of the database editor: creating label databases,
// importing CSV files as tables, dropping tables, maintenance statements and
// cell edits, the table list of any database, refilling CSV-fed tables, and
// SQL files. The database layer does the work; this checks the URLs and
// reports through the status. None of it changes the label.

#include "editor/LabelView.h"

#include "editor/BusyWork.h"
#include "editor/DatabaseOptions.h"
#include "language/Translation.h"
#include "values/DatabaseTextFile.h"
#include "values/LabelDatabase.h"
#include "values/SqliteLabelDatabase.h"

#include <QSaveFile>
#include <QSemaphore>

#include <atomic>
#include <memory>

namespace marvolect {

namespace {

// The editor's grid shows this many rows and reads one more to know whether there are more.
constexpr int gridRows = 100;

QString localSqliteMessage()
{
    return tx("Bitte eine lokale SQLite-Datei auswählen.");
}

QString localSqlMessage()
{
    return tx("Bitte eine lokale SQL-Datei auswählen.");
}

// A script of kBusyWorkBytes characters or more (a database dump runs for
// seconds) runs on a worker under the busy panel; `starting` runs first
// then. A cancel stops SQLite within its statement and rolls the script
// back; the wait goes on until that is done, so that the file holds what
// the result says: a script whose commit had begun stays run. `cancelled`
// tells a cancel that left the file as it was.
bool runScriptWhileBusy(const QString& path, const QString& sql, QString& error, int& statements,
                        const std::function<void()>& starting, bool& cancelled)
{
    cancelled = false;
    const qint64 bytes = sql.size();
    if (bytes >= kBusyWorkBytes)
        starting();
    // The worker owns what it works on: a cancel ends the first wait at once.
    struct Run
    {
        QString path;
        QString sql;
        QString error;
        int statements = 0;
        bool ran = false;
        std::atomic_bool stop = false;
        QSemaphore ended;
    };
    const auto run = std::make_shared<Run>();
    run->path = path;
    run->sql = sql;
    const bool whole = runWhileBusy(
        bytes,
        [run] {
            const std::function<bool()> stop = [&stop = run->stop] { return stop.load(); };
            run->ran = runSqliteMaintenance(run->path, run->sql, run->error, &run->statements, stop);
            run->ended.release();
        },
        [run] { run->stop = true; });
    if (!whole) {
        if (!run->ended.tryAcquire())
            runWhileBusy(kBusyWorkBytes, [run] { run->ended.acquire(); });
        cancelled = !run->ran;
    }
    error = run->error;
    statements = run->statements;
    return run->ran;
}

} // namespace

bool LabelView::createSQLiteFile(const QUrl& database)
{
    if (!database.isLocalFile()) {
        setStatus(localSqliteMessage(), true);
        return false;
    }
    QString error;
    if (!createSqliteDatabase(database.toLocalFile(), error)) {
        setStatus(error, true);
        return false;
    }
    setStatus(tx("Neue SQLite-Datenbank wurde erstellt."), false);
    return true;
}

QStringList LabelView::csvImportFields(const QUrl& csv)
{
    if (!csv.isLocalFile()) {
        setStatus(tx("Bitte eine lokale CSV-Datei auswählen."), true);
        return {};
    }
    QStringList names;
    QString error;
    if (!csvFieldNames(csv.toLocalFile(), names, error)) {
        setStatus(error, true);
        return {};
    }
    return names;
}

bool LabelView::importDatabaseCsv(const QUrl& database, const QUrl& csv, const QString& table,
                                  const QStringList& fields)
{
    if (!database.isLocalFile() || !csv.isLocalFile()) {
        setStatus(tx("Bitte eine lokale SQLite-Datenbank und CSV-Datei auswählen."), true);
        return false;
    }
    const QString name = table.trimmed();
    qint64 rows = 0;
    QString error;
    if (!importSqliteCsv(database.toLocalFile(), csv.toLocalFile(), name, fields, rows, error)) {
        setStatus(error, true);
        return false;
    }
    setStatus(tx("%1 Datensätze in „%2“ importiert.").arg(rows).arg(name), false);
    return true;
}

bool LabelView::deleteDatabaseTable(const QUrl& database, const QString& table)
{
    if (!database.isLocalFile()) {
        setStatus(localSqliteMessage(), true);
        return false;
    }
    QString error;
    if (!dropSqliteTable(database.toLocalFile(), table, error)) {
        setStatus(error, true);
        return false;
    }
    setStatus(tx("Tabelle „%1“ gelöscht.").arg(table), false);
    return true;
}

bool LabelView::executeDatabaseMaintenance(const QUrl& database, const QString& statement)
{
    if (!database.isLocalFile()) {
        setStatus(localSqliteMessage(), true);
        return false;
    }
    // The user's own maintenance SQL: running it as it stands is the job.
    QString error;
    int statements = 0;
    bool cancelled = false;
    const bool ran = runScriptWhileBusy(
        database.toLocalFile(), statement, error, statements,
        [this] {
            setStatus(tx("Das SQL-Skript wird ausgeführt …"), false);
            m_databaseLoading = true;
            emit databaseLoadingChanged();
        },
        cancelled);
    if (std::exchange(m_databaseLoading, false))
        emit databaseLoadingChanged();
    if (!ran) {
        setStatus(error, !cancelled);
        return false;
    }
    setStatus(statements > 1 ? tx("%1 SQL-Anweisungen ausgeführt.").arg(statements) : tx("SQL-Anweisung ausgeführt."),
              false);
    return true;
}

QStringList LabelView::sqliteTables(const QString& fileName, const QVariantMap& options)
{
    EtkDatabaseSettings settings = m_currentState.document.database;
    settings.active = true;
    settings.fileName = fileName.trimmed();
    QString error;
    QStringList names;
    if (!applyDatabaseOptions(settings, options, error)) {
        setStatus(error, true);
        return {};
    }
    applyProfilePassword(settings, options);
    if (!readSqliteTableNames(settings, labelFilePath(), names, error)) {
        setStatus(error, true);
        return {};
    }
    // The user picks data here: a click on the CSV bookkeeping table would
    // bind the label to it.
    if (isSqliteDatabaseDriver(settings.driver))
        names.removeIf(isCsvBookkeepingTable);
    rememberDatabasePassword(settings);
    setStatus(names.isEmpty() ? tx("Die Datenbank enthält keine sichtbaren Tabellen.") : QString(), false);
    return names;
}

QStringList LabelView::sqliteViews(const QUrl& database) const
{
    if (!database.isLocalFile())
        return {};
    EtkDatabaseSettings settings;
    settings.fileName = database.toLocalFile();
    QStringList tables;
    QStringList views;
    QString error;
    if (!readSqliteTableNames(settings, QString(), tables, error, &views))
        return {};
    return views;
}

bool LabelView::reloadCsvDatabase()
{
    const EtkDatabaseSettings& settings = m_currentState.document.database;
    if (!m_renderer || !settings.active || !isSqliteDatabaseDriver(settings.driver)) {
        setStatus(tx("Für dieses Etikett ist keine SQLite-Verbindung aktiv."), true);
        return false;
    }
    qint64 rows = 0;
    QString error;
    if (!reloadSqliteCsv(settings, labelFilePath(), rows, error)) {
        setStatus(error, true);
        return false;
    }
    if (!loadDatabaseRecords(true))
        return false;
    setStatus(tx("%1 Datensätze aus CSV-Dateien aktualisiert.").arg(rows), false);
    return true;
}

QVariantMap LabelView::readDatabaseSql(const QUrl& file) const
{
    if (!file.isLocalFile())
        return {{QStringLiteral("error"), localSqlMessage()}};
    QString text;
    QString error;
    if (!readDatabaseTextFile(file.toLocalFile(), text, error))
        return {{QStringLiteral("error"), error}};
    return {{QStringLiteral("statement"), text}};
}

bool LabelView::saveDatabaseSql(const QUrl& file, const QString& statement)
{
    if (!file.isLocalFile()) {
        setStatus(localSqlMessage(), true);
        return false;
    }
    QSaveFile out(file.toLocalFile());
    const QByteArray bytes = statement.toUtf8();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        setStatus(tx("SQL-Datei konnte nicht gespeichert werden. %1").arg(out.errorString()), true);
        return false;
    }
    setStatus(tx("SQL-Datei gespeichert."), false);
    return true;
}

QVariantMap LabelView::sqliteTableContent(const QUrl& database, const QString& table) const
{
    if (!database.isLocalFile())
        return {{QStringLiteral("error"), localSqliteMessage()}};
    SqliteTableCells cells;
    QString error;
    if (!readSqliteTableCells(database.toLocalFile(), table, gridRows + 1, cells, error))
        return {{QStringLiteral("error"), error}};
    const bool limited = cells.rows.size() > gridRows;
    QVariantList rows;
    QVariantList ids;
    for (qsizetype i = 0; i < std::min<qsizetype>(cells.rows.size(), gridRows); ++i) {
        rows.append(cells.rows.at(i));
        // As text: a JavaScript number loses 64-bit ids above 2^53.
        if (cells.editable)
            ids.append(QString::number(cells.rowIds.at(i)));
    }
    return {{QStringLiteral("columns"), cells.columns},
            {QStringLiteral("rows"), rows},
            {QStringLiteral("rowIds"), ids},
            {QStringLiteral("limited"), limited},
            {QStringLiteral("editable"), cells.editable}};
}

bool LabelView::updateSqliteCell(const QUrl& database, const QString& table, const QString& rowId,
                                 const QString& column, const QString& value)
{
    if (!database.isLocalFile()) {
        setStatus(localSqliteMessage(), true);
        return false;
    }
    bool isId = false;
    const qint64 id = rowId.toLongLong(&isId);
    if (!isId) {
        setStatus(tx("Der Datensatz ist nicht mehr vorhanden."), true);
        return false;
    }
    QString error;
    if (!marvolect::updateSqliteCell(database.toLocalFile(), table, id, column, value, error)) {
        setStatus(error, true);
        return false;
    }
    setStatus(tx("SQL-Anweisung ausgeführt."), false);
    return true;
}

} // namespace marvolect
