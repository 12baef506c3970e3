#include "values/SqliteLabelDatabase_p.h"

#include "language/Translation.h"
#include "values/LabelDatabase_p.h"
#include "values/SqliteLibrary_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace marvolect {

namespace {

const QString kCreateDefTable =
    QStringLiteral("CREATE TABLE IF NOT EXISTS CSV_DefTable (URL TEXT, Tabelle TEXT)");
constexpr qsizetype kRegistrationLimit = 100000;

// The management operations' own connection: SQLite, writable, default
// settings, and an absolute path (there is no label to resolve against).
bool openManaged(DatabaseConnection& connection, const QString& path, QString& error)
{
    EtkDatabaseSettings settings;
    settings.fileName = path;
    return connection.open(settings, QString(), error, true);
}

// The failure of a transaction's start or end. Qt passes no SQLite code
// with it; the connection still holds the code of its last call.
QString transactionFailure(const QSqlDatabase& database)
{
    if (sqlite3* handle = sqliteConnection(database)) {
        const QString words = sqliteFailureWords(sqlite3_extended_errcode(handle), handle);
        if (!words.isEmpty())
            return words;
    }
    return database.lastError().text();
}

bool beginTransaction(QSqlDatabase& database, QString& error)
{
    if (database.transaction())
        return true;
    error = transactionFailure(database);
    return false;
}

// Ends the operation's transaction: commits when every step succeeded,
// else rolls back; `error` keeps the failing step's (or the commit's) text.
bool endTransaction(QSqlDatabase& database, bool ok, QString& error)
{
    if (!ok) {
        database.rollback();
        return false;
    }
    if (!database.commit()) {
        error = transactionFailure(database);
        database.rollback();
        return false;
    }
    error.clear();
    return true;
}

// Opens the file for table management and runs `steps` on one query of
// the connection inside one transaction; `before` runs on the connection
// before that transaction begins.
template<typename Before, typename Steps>
bool changeInTransaction(const QString& path, QString& error, Before before, Steps steps)
{
    DatabaseConnection connection;
    if (!openManaged(connection, path, error))
        return false;
    QSqlDatabase& database = connection.database;
    before(database);
    if (!beginTransaction(database, error))
        return false;
    bool ok;
    {
        QSqlQuery query(database);
        ok = steps(database, query);
    }
    return endTransaction(database, ok, error);
}

template<typename Steps>
bool changeInTransaction(const QString& path, QString& error, Steps steps)
{
    return changeInTransaction(path, error, [](const QSqlDatabase&) {}, steps);
}

// Prepares one statement, binds the values in order and executes it.
bool executeBound(QSqlQuery& query, const QString& sql, const QVariantList& values, QString& error)
{
    bool ok = query.prepare(sql);
    if (ok) {
        for (const QVariant& value : values)
            query.addBindValue(value);
        ok = query.exec();
    }
    if (!ok)
        error = databaseErrorText(query.lastError(), query.driver());
    return ok;
}

struct Registration
{
    QString url;
    QString table;
};

// The bulk insert calls the SQLite library behind Qt's QSQLITE driver
// directly: Qt's bookkeeping per executed row costs more than SQLite's own
// insert. Where the driver's library is not reachable, the insert runs
// through QSqlQuery.
std::atomic<bool> directInsertEnabled{true};

sqlite3* directSqlite(const QSqlDatabase& database)
{
    return directInsertEnabled.load(std::memory_order_relaxed) ? sqliteConnection(database) : nullptr;
}

bool insertDirect(sqlite3* handle, const QString& sql, const CsvTable& csv,
                  const QList<qsizetype>& positions, QString& error)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &statement, nullptr) != SQLITE_OK) {
        error = sqliteErrorText(handle, "Unable to execute statement");
        sqlite3_finalize(statement);
        return false;
    }
    const auto finalize = qScopeGuard([&] { sqlite3_finalize(statement); });
    static const char16_t empty[] = u"";
    const qsizetype* position = positions.constData();
    const int count = int(positions.size());
    for (const QStringList& record : csv.records) {
        const QString* fields = record.constData();
        for (int i = 0; i < count; ++i) {
            const QString& value = fields[position[i]];
            // Values stay alive until the next row binds; constData() keeps
            // spans of the CSV text uncopied. Never NULL: empty is text.
            const qsizetype size = value.size();
            const void* data = size == 0 ? static_cast<const void*>(empty)
                                         : static_cast<const void*>(value.constData());
            if (sqlite3_bind_text16(statement, i + 1, data, int(size * 2), SQLITE_STATIC) != SQLITE_OK) {
                error = sqliteErrorText(handle, "Unable to bind parameters");
                return false;
            }
        }
        const int result = sqlite3_step(statement);
        if (result != SQLITE_DONE && result != SQLITE_ROW) {
            error = sqliteErrorText(handle, "Unable to fetch row");
            sqlite3_reset(statement);
            return false;
        }
        sqlite3_reset(statement);
    }
    return true;
}

// A failing statement of a script is named by its number and its first
// line of SQL, cut to this many characters.
constexpr qsizetype kStatementExcerpt = 60;

QString statementExcerpt(const QString& statement)
{
    for (const QString& line : statement.split(u'\n')) {
        const QString text = line.trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1String("--")))
            continue;
        return text.size() > kStatementExcerpt ? text.left(kStatementExcerpt) + QChar(0x2026) : text;
    }
    return statement.trimmed().left(kStatementExcerpt);
}

// The script runs inside the caller's transaction; statements that would
// end or nest it are refused before they run. `seen` receives the refused
// operation ("BEGIN", "COMMIT" or "ROLLBACK"; END counts as COMMIT).
int refuseTransactionControl(void* seen, int action, const char* operation, const char*, const char*, const char*)
{
    if (action != SQLITE_TRANSACTION)
        return SQLITE_OK;
    *static_cast<QByteArray*>(seen) = operation ? QByteArray(operation) : QByteArrayLiteral("?");
    return SQLITE_DENY;
}

// Scripts are handed to SQLite as NUL-terminated text without a length:
// given one that ends before the NUL, SQLite copies the rest of the script
// for every statement it prepares, which makes a long script's run grow
// with the square of its length. runSqliteMaintenance refuses a NUL inside.
int prepareNext(sqlite3* handle, const char* next, sqlite3_stmt** statement, const char** tail)
{
    return sqlite3_prepare_v2(handle, next, -1, statement, tail);
}

// Whether nothing but blanks and comments follows.
bool onlyCommentsFollow(sqlite3* handle, const char* next)
{
    while (*next) {
        const char* tail = nullptr;
        sqlite3_stmt* statement = nullptr;
        const int prepared = prepareNext(handle, next, &statement, &tail);
        sqlite3_finalize(statement);
        if (prepared != SQLITE_OK || statement || !tail || tail <= next)
            return false;
        next = tail;
    }
    return true;
}

// Runs the `PRAGMA foreign_keys` statements a script begins with, before
// its transaction: inside one SQLite ignores them, and sqlite3's .dump
// turns the checks off so that its tables can be filled in any order. The
// script runs them again, to no effect; the setting ends with the connection.
void applyLeadingForeignKeyPragmas(sqlite3* handle, const QString& sql)
{
    static const QRegularExpression foreignKeys(QStringLiteral("^PRAGMA\\s+(?:main\\s*\\.\\s*)?foreign_keys\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QByteArray utf8 = sql.toUtf8();
    const char* next = utf8.constData();
    while (*next) {
        const char* tail = nullptr;
        sqlite3_stmt* statement = nullptr;
        const auto finalize = qScopeGuard([&] { sqlite3_finalize(statement); });
        if (prepareNext(handle, next, &statement, &tail) != SQLITE_OK || !tail || tail <= next)
            return;
        if (statement) {
            if (!foreignKeys.match(statementExcerpt(QString::fromUtf8(next, tail - next))).hasMatch())
                return;
            while (sqlite3_step(statement) == SQLITE_ROW) {
            }
        }
        next = tail;
    }
}

// A cancellable script's `cancel` is asked after this many steps of
// SQLite's machine within one statement: often enough that a cancel stops
// a long statement at once, rarely enough to cost nothing.
constexpr int kCancelPollSteps = 10000;

QString scriptCancelledMessage()
{
    return tx("Das Skript wurde abgebrochen und hat nichts geändert.");
}

// The cancel of a running script, asked between its statements and, as
// SQLite's progress handler, inside each one; installed for the lifetime of
// the object.
class ScriptCancel
{
public:
    ScriptCancel(sqlite3* handle, const std::function<bool()>& cancel)
        : handle(cancel ? handle : nullptr)
        , cancel(cancel)
    {
        if (this->handle)
            sqlite3_progress_handler(handle, kCancelPollSteps, &ScriptCancel::poll, this);
    }
    ~ScriptCancel()
    {
        if (handle)
            sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    }
    ScriptCancel(const ScriptCancel&) = delete;
    ScriptCancel& operator=(const ScriptCancel&) = delete;

    // Once asked for, the cancel stays.
    bool requested()
    {
        if (!cancelled && cancel && cancel())
            cancelled = true;
        return cancelled;
    }

private:
    static int poll(void* data) { return static_cast<ScriptCancel*>(data)->requested() ? 1 : 0; }

    sqlite3* handle;
    const std::function<bool()>& cancel;
    bool cancelled = false;
};

// Runs every statement of `sql` in turn, each prepared from the tail SQLite
// left after the one before, so that a statement sees what earlier ones
// made. `count` is the number of statements run. When `cancel` says so the
// script ends unfinished, also after its last statement, and its caller
// rolls it back.
//
// A script that opens with BEGIN (after PRAGMA lines only) and ends with
// COMMIT, as sqlite3's .dump writes it, names the transaction it runs in
// anyway: that pair marks its bounds and is not run. Every other
// transaction statement is refused.
bool runSqliteScript(sqlite3* handle, const QString& sql, int& count, QString& error,
                     const std::function<bool()>& cancel)
{
    ScriptCancel stop(handle, cancel);
    const QByteArray utf8 = sql.toUtf8();
    const char* next = utf8.constData();
    const char* const end = next + utf8.size();
    QByteArray refused;
    sqlite3_set_authorizer(handle, &refuseTransactionControl, &refused);
    const auto restore = qScopeGuard([&] { sqlite3_set_authorizer(handle, nullptr, nullptr); });
    const QString refusal = tx("BEGIN, COMMIT und ROLLBACK sind hier nicht möglich: "
                               "Das Skript läuft als eine Transaktion.");
    // A statement as the user counts them: its number in the script.
    const auto named = [&](int number, const char* start, const char* stop, const QString& failure) {
        return tx("Anweisung %1 („%2“) ist fehlgeschlagen; das Skript hat nichts geändert. %3")
            .arg(number)
            .arg(statementExcerpt(QString::fromUtf8(start, stop - start)), failure);
    };
    count = 0;
    int number = 0;
    bool onlyPragmas = true;
    int opening = 0; // the number of the BEGIN taken as the script's start
    QString openingText;
    while (next < end) {
        if (stop.requested()) {
            error = scriptCancelledMessage();
            return false;
        }
        const char* start = next;
        const char* tail = nullptr;
        sqlite3_stmt* statement = nullptr;
        const auto finalize = qScopeGuard([&] { sqlite3_finalize(statement); });
        refused.clear();
        const int prepared = prepareNext(handle, start, &statement, &tail);
        if (prepared == SQLITE_OK && !statement) {
            next = tail && tail > start && tail <= end ? tail : end; // only blanks and comments
            continue;
        }
        ++number;
        // SQLite leaves the tail where it stopped reading, also on failure.
        if (!tail || tail < start || tail > end)
            tail = end;
        QString failure;
        if (prepared != SQLITE_OK && !refused.isEmpty()) {
            if (refused == "BEGIN" && opening == 0 && onlyPragmas) {
                opening = number;
                openingText = QString::fromUtf8(start, tail - start);
                next = tail;
                continue;
            }
            if (refused == "COMMIT" && opening > 0 && onlyCommentsFollow(handle, tail)) {
                opening = 0;
                next = end;
                continue;
            }
            failure = refusal;
        } else if (prepared != SQLITE_OK) {
            failure = sqliteErrorText(handle, "Unable to execute statement");
        } else {
            if (onlyPragmas
                && !statementExcerpt(QString::fromUtf8(start, tail - start))
                        .startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive))
                onlyPragmas = false;
            int stepped;
            while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
            }
            if (stepped == SQLITE_DONE) {
                ++count;
                next = tail;
                continue;
            }
            failure = sqliteErrorText(handle, "Unable to fetch row");
        }
        if (stop.requested()) { // SQLite reports it as an interrupted statement
            error = scriptCancelledMessage();
            return false;
        }
        // A lone statement keeps the plain message; in a script the user
        // learns which statement failed, and so he does of any statement
        // the disk had no room for.
        if (number == 1 && QByteArray(tail, end - tail).trimmed().isEmpty()
            && (sqlite3_extended_errcode(handle) & 0xff) != SQLITE_FULL)
            error = failure;
        else
            error = named(number, start, tail, failure);
        return false;
    }
    if (opening > 0) {
        // BEGIN without its COMMIT at the end: not the script's bounds.
        const QByteArray text = openingText.toUtf8();
        error = number == 1 ? refusal : named(opening, text.constData(), text.constData() + text.size(), refusal);
        return false;
    }
    if (count == 0) {
        error = tx("Bitte eine SQL-Anweisung eingeben.");
        return false;
    }
    // The last chance before the commit: a cancel after it would be too late.
    if (stop.requested()) {
        error = scriptCancelledMessage();
        return false;
    }
    return true;
}

// Empties and refills every table registered in CSV_DefTable, inside the
// caller's transaction.
bool refillCsvTables(const QSqlDatabase& database, qint64& total, QString& error)
{
    QList<Registration> registrations;
    {
        QSqlQuery query(database);
        query.setForwardOnly(true);
        if (!executeSql(query, QStringLiteral("SELECT URL, Tabelle FROM CSV_DefTable"), error))
            return false;
        while (query.next()) {
            if (registrations.size() >= kRegistrationLimit) {
                error = tx("Die CSV-Verwaltungstabelle ist zu groß.");
                return false;
            }
            registrations.append({query.value(0).toString(), query.value(1).toString()});
        }
        if (query.lastError().isValid()) {
            error = databaseErrorText(query.lastError(), query.driver());
            return false;
        }
    }
    if (registrations.isEmpty()) {
        error = tx("Für diese Datenbank sind keine CSV-Quellen hinterlegt.");
        return false;
    }

    const QDir base = QFileInfo(database.databaseName()).absoluteDir();
    for (const Registration& entry : std::as_const(registrations)) {
        if (!validImportTable(entry.table)) {
            error = tx("Ungültiger Tabellenname in CSV_DefTable.");
            return false;
        }
        const QString unreadable =
            tx("CSV zu „%1“ konnte nicht gelesen werden. ").arg(entry.table);
        QString path = localDatabasePath(entry.url);
        if (path.isEmpty()) {
            error = unreadable;
            return false;
        }
        if (QFileInfo(path).isRelative())
            path = base.absoluteFilePath(path);
        CsvTable csv;
        QString readError;
        if (!readCsvTable(path, csv, readError, false)) {
            error = unreadable + readError;
            return false;
        }

        QStringList columns;
        QSqlQuery query(database);
        if (!executeSql(query, sqliteTableQuery(entry.table) + QStringLiteral(" LIMIT 0"), error))
            return false;
        for (const QString& column : resultColumnNames(query)) {
            if (column.compare(QLatin1String("id"), Qt::CaseInsensitive) != 0)
                columns.append(column);
        }
        query.finish();

        const QString quotedTable = quoteIdentifier(entry.table);
        if (!executeSql(query, QStringLiteral("DELETE FROM %1").arg(quotedTable), error))
            return false;
        // Restart the id numbering at 1.
        if (!executeSql(query,
                        QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND "
                                       "name = 'sqlite_sequence'"),
                        error))
            return false;
        if (query.next()) {
            query.finish();
            // Table names are case-insensitive; so is the sequence row of a
            // table registered under another case.
            if (!executeBound(query,
                              QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"),
                              {entry.table}, error))
                return false;
        } else if (query.lastError().isValid()) {
            error = databaseErrorText(query.lastError(), query.driver());
            return false;
        }
        query.finish();

        if (!insertCsvRows(database, csv, entry.table, columns, error))
            return false;
        total += csv.records.size();
    }
    return true;
}

} // namespace

bool isCsvBookkeepingTable(const QString& name)
{
    return name.compare(QLatin1String("CSV_DefTable"), Qt::CaseInsensitive) == 0;
}

bool validImportTable(const QString& name)
{
    return !name.isEmpty() && !name.contains(QChar(u'\0')) && !isCsvBookkeepingTable(name)
           && !name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}

bool insertCsvRows(const QSqlDatabase& database, const CsvTable& csv, const QString& table,
                   const QStringList& columns, QString& error)
{
    QList<qsizetype> positions;
    QSet<QString> chosen;
    QStringList quoted;
    for (const QString& column : columns) {
        const QString folded = column.toCaseFolded();
        if (column.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0
            || chosen.contains(folded)) {
            error = tx("Der Feldname „%1“ ist doppelt vorhanden oder reserviert.").arg(column);
            return false;
        }
        chosen.insert(folded);
        qsizetype position = -1;
        for (qsizetype i = 0; i < csv.header.size(); ++i) {
            if (csv.header.at(i).compare(column, Qt::CaseInsensitive) == 0) {
                position = i;
                break;
            }
        }
        if (position < 0) {
            error = tx("Die CSV-Spalte „%1“ fehlt.").arg(column);
            return false;
        }
        positions.append(position);
        quoted.append(quoteIdentifier(column));
    }
    if (columns.isEmpty()) {
        error = tx("Bitte mindestens eine CSV-Spalte auswählen.");
        return false;
    }

    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoteIdentifier(table), quoted.join(QLatin1Char(',')),
                                 marks.join(QLatin1Char(',')));
    if (sqlite3* handle = directSqlite(database))
        return insertDirect(handle, sql, csv, positions, error);

    QSqlQuery insert(database);
    if (!insert.prepare(sql)) {
        error = databaseErrorText(insert.lastError(), insert.driver());
        return false;
    }
    // A null QString would be bound as SQL NULL; empty values stay text.
    const QString emptyText = QStringLiteral("");
    for (const QStringList& record : csv.records) {
        for (qsizetype i = 0; i < positions.size(); ++i) {
            const QString& value = record.at(positions.at(i));
            insert.bindValue(int(i), value.isNull() ? emptyText : value);
        }
        if (!insert.exec()) {
            error = databaseErrorText(insert.lastError(), insert.driver());
            return false;
        }
    }
    return true;
}

void useDirectSqliteInsert(bool enabled)
{
    directInsertEnabled.store(enabled, std::memory_order_relaxed);
}

bool createSqliteDatabase(const QString& path, QString& error)
{
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            error = tx("Die neue Datei konnte nicht angelegt werden. %1").arg(file.errorString());
            return false;
        }
    }
    QString failure;
    {
        DatabaseConnection connection;
        if (openManaged(connection, path, failure)) {
            QSqlQuery query(connection.database);
            if (executeSql(query, kCreateDefTable, failure))
                return true;
        }
    }
    // Only a file this call created and left empty goes again.
    if (QFileInfo(path).size() == 0)
        QFile::remove(path);
    error = failure;
    return false;
}

bool importSqliteCsv(const QString& sqlitePath, const QString& csvPath, const QString& table,
                     const QStringList& columns, qint64& rows, QString& error)
{
    if (!validImportTable(table) || columns.isEmpty()) {
        error = tx("Bitte einen gültigen neuen Tabellennamen und CSV-Spalten angeben.");
        return false;
    }
    CsvTable csv;
    if (!readCsvTable(csvPath, csv, error, false))
        return false;

    DatabaseConnection connection;
    if (!openManaged(connection, sqlitePath, error))
        return false;
    rows = 0;
    QSqlDatabase& database = connection.database;
    if (!beginTransaction(database, error))
        return false;
    bool ok;
    {
        QSqlQuery query(database);
        QString definition = QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT");
        for (const QString& column : columns)
            definition += QLatin1Char(',') + quoteIdentifier(column) + QStringLiteral(" TEXT");
        ok = executeSql(query,
                        QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table), definition),
                        error)
             && insertCsvRows(database, csv, table, columns, error)
             && executeSql(query, kCreateDefTable, error)
             && executeBound(query, QStringLiteral("INSERT INTO CSV_DefTable (URL, Tabelle) VALUES (?, ?)"),
                             {QFileInfo(csvPath).absoluteFilePath(), table}, error);
    }
    if (!endTransaction(database, ok, error))
        return false;
    rows = csv.records.size();
    return true;
}

bool reloadSqliteCsv(const EtkDatabaseSettings& settings, const QString& labelFilePath,
                     qint64& rows, QString& error)
{
    DatabaseConnection connection;
    if (!connection.open(settings, labelFilePath, error, true))
        return false;
    rows = 0;
    QSqlDatabase& database = connection.database;
    if (!beginTransaction(database, error))
        return false;
    qint64 total = 0;
    if (!endTransaction(database, refillCsvTables(database, total, error), error))
        return false;
    rows = total;
    return true;
}

bool dropSqliteTable(const QString& sqlitePath, const QString& table, QString& error)
{
    if (!validImportTable(table)) {
        error = tx("Diese Tabelle kann nicht gelöscht werden.");
        return false;
    }
    return changeInTransaction(sqlitePath, error, [&](const QSqlDatabase& database, QSqlQuery& query) {
        // Names are matched as DROP TABLE matches them: ignoring case.
        if (!executeBound(query,
                          QStringLiteral("SELECT type FROM pragma_table_list "
                                         "WHERE schema = 'main' AND name = ? COLLATE NOCASE"),
                          {table}, error))
            return false;
        if (!query.next()) {
            error = query.lastError().isValid() ? databaseErrorText(query.lastError(), query.driver())
                                                : tx("Die Tabelle „%1“ gibt es in dieser Datenbank nicht.").arg(table);
            return false;
        }
        if (query.value(0).toString() == QLatin1String("view")) {
            error = tx("„%1“ ist eine Sicht und keine Tabelle; Sichten werden hier nicht gelöscht.").arg(table);
            return false;
        }
        query.finish();
        if (!executeSql(query, QStringLiteral("DROP TABLE %1").arg(quoteIdentifier(table)), error))
            return false;
        if (!database.tables(QSql::Tables).contains(QLatin1String("CSV_DefTable"), Qt::CaseInsensitive))
            return true;
        return executeBound(query, QStringLiteral("DELETE FROM CSV_DefTable WHERE Tabelle = ? COLLATE NOCASE"),
                            {table}, error);
    });
}

bool runSqliteMaintenance(const QString& sqlitePath, const QString& sql, QString& error, int* statements,
                          const std::function<bool()>& cancel)
{
    if (QStringView(sql).trimmed().isEmpty()) { // a view: a long script is not copied
        error = tx("Bitte eine SQL-Anweisung eingeben.");
        return false;
    }
    // SQLite ends a statement's text at a NUL and would never get past it.
    if (sql.contains(QChar(u'\0'))) {
        error = tx("Die SQL-Anweisung enthält ein ungültiges Nullzeichen.");
        return false;
    }
    int count = 0;
    const auto before = [&](const QSqlDatabase& database) {
        if (sqlite3* handle = sqliteConnection(database))
            applyLeadingForeignKeyPragmas(handle, sql);
    };
    const bool ok = changeInTransaction(sqlitePath, error, before, [&](const QSqlDatabase& database, QSqlQuery& query) {
        if (sqlite3* handle = sqliteConnection(database))
            return runSqliteScript(handle, sql, count, error, cancel);
        // Without the driver's library, Qt runs one statement at a time.
        count = 1;
        if (!executeSql(query, sql, error))
            return false;
        if (cancel && cancel()) {
            error = scriptCancelledMessage();
            return false;
        }
        return true;
    });
    if (ok && statements)
        *statements = count;
    return ok;
}

bool updateSqliteCell(const QString& sqlitePath, const QString& table, qint64 rowId, const QString& column,
                      const QString& value, QString& error)
{
    return changeInTransaction(sqlitePath, error, [&](const QSqlDatabase& database, QSqlQuery& query) {
        QStringList columns;
        QString alias;
        if (!sqliteRowIdAlias(database, table, columns, alias, error))
            return false;
        if (alias.isEmpty()) {
            error = tx("Diese Tabelle hat keine Zeilenkennung; ihre Zellen können hier nicht bearbeitet werden.");
            return false;
        }
        if (!columns.contains(column, Qt::CaseInsensitive)) {
            error = tx("Die Spalte „%1“ gibt es in der Tabelle nicht.").arg(column);
            return false;
        }
        if (!executeBound(query,
                          QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                              .arg(quoteIdentifier(table), quoteIdentifier(column), alias),
                          {value, rowId}, error))
            return false;
        // A row deleted since the grid was read matches nothing.
        if (query.numRowsAffected() != 1) {
            error = tx("Der Datensatz ist nicht mehr vorhanden.");
            return false;
        }
        return true;
    });
}

} // namespace marvolect
