#include "values/SqliteLabelDatabase.h"

#include "language/Translation.h"
#include "values/DatabaseTextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <dlfcn.h>

namespace marvolect {

namespace {

const QString kCreateDefTable =
    QStringLiteral("CREATE TABLE IF NOT EXISTS CSV_DefTable (URL TEXT, Tabelle TEXT)");
constexpr qsizetype kRegistrationLimit = 100000;

QString quoteId(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool execSql(QSqlQuery& query, const QString& sql, QString& error)
{
    if (query.exec(sql))
        return true;
    error = query.lastError().text();
    return false;
}

QString localPath(const QString& reference)
{
    QString path = reference;
    if (reference.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(reference, QUrl::TolerantMode);
        if (!url.isLocalFile() || url.hasQuery() || url.hasFragment())
            return QString();
        path = url.toLocalFile();
    }
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return QString();
    return QDir::fromNativeSeparators(path);
}

// One writable connection to an existing SQLite file, under its own name,
// removed again when the object goes.
class ManagedConnection
{
public:
    ManagedConnection() = default;
    ManagedConnection(const ManagedConnection&) = delete;
    ManagedConnection& operator=(const ManagedConnection&) = delete;
    ~ManagedConnection()
    {
        if (name.isEmpty())
            return;
        database.close();
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    bool open(const QString& fileReference, const QString& labelFilePath, bool wal,
              bool foreignKeys, int busyTimeout, QString& error)
    {
        QString local = localPath(fileReference);
        if (!local.isEmpty() && QFileInfo(local).isRelative())
            local = labelFilePath.isEmpty()
                        ? QString()
                        : QFileInfo(labelFilePath).absoluteDir().absoluteFilePath(local);
        const QFileInfo info(local);
        if (local.isEmpty() || !info.isFile() || !info.isReadable()) {
            error = tx("SQLite-Datei nicht gefunden oder nicht lesbar. %1").arg(fileReference);
            return false;
        }
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
            error = tx("Der Qt-Treiber QSQLITE konnte nicht geladen werden.");
            return false;
        }
        name = QUuid::createUuid().toString(QUuid::WithoutBraces);
        database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(info.absoluteFilePath());
        database.setConnectOptions(
            QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qBound(0, busyTimeout, 30000)));
        if (!database.open()) {
            error = tx("Die SQLite-Datei konnte nicht geöffnet werden. %1")
                        .arg(database.lastError().text());
            return false;
        }
        QSqlQuery query(database);
        if (wal && !query.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
            error = tx("SQLite-WAL konnte nicht aktiviert werden. %1").arg(query.lastError().text());
            return false;
        }
        if (!query.exec(QStringLiteral("PRAGMA trusted_schema = OFF"))
            || !query.exec(foreignKeys ? QStringLiteral("PRAGMA foreign_keys = ON")
                                       : QStringLiteral("PRAGMA foreign_keys = OFF"))) {
            error = tx("Der Lesezugriff auf SQLite konnte nicht eingerichtet werden. %1")
                        .arg(query.lastError().text());
            return false;
        }
        return true;
    }

    bool openDefault(const QString& path, QString& error)
    {
        return open(path, QString(), false, true, 5000, error);
    }

    QString name;
    QSqlDatabase database;
};

bool beginTransaction(QSqlDatabase& database, QString& error)
{
    if (database.transaction())
        return true;
    error = database.lastError().text();
    return false;
}

// Commits, or rolls back and keeps the database's error text.
bool commitTransaction(QSqlDatabase& database, QString& error)
{
    if (database.commit())
        return true;
    error = database.lastError().text();
    database.rollback();
    return false;
}

struct Registration
{
    QString url;
    QString table;
};

// The bulk insert calls the SQLite library behind Qt's QSQLITE driver
// directly: Qt's bookkeeping per executed row costs more than SQLite's own
// insert. The functions are looked up through the driver plugin's own
// handle, so they belong to the very library instance that owns the
// connection; where that fails, the insert runs through QSqlQuery.
struct SqliteHandle;
struct SqliteStatement;
using SqliteDestructor = void (*)(void*);

constexpr int kSqliteOk = 0;
constexpr int kSqliteRow = 100;
constexpr int kSqliteDone = 101;

struct SqliteApi
{
    int (*prepare)(SqliteHandle*, const char*, int, SqliteStatement**, const char**) = nullptr;
    int (*bindText16)(SqliteStatement*, int, const void*, int, SqliteDestructor) = nullptr;
    int (*step)(SqliteStatement*) = nullptr;
    int (*reset)(SqliteStatement*) = nullptr;
    int (*finalize)(SqliteStatement*) = nullptr;
    const char* (*errmsg)(SqliteHandle*) = nullptr;

    bool valid() const { return prepare && bindText16 && step && reset && finalize && errmsg; }
};

std::atomic<bool> directInsertEnabled{true};

template<typename Function>
void resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
}

SqliteApi resolveSqliteApi(const QMetaObject* driverClass)
{
    SqliteApi api;
    Dl_info info{};
    if (!::dladdr(static_cast<const void*>(driverClass), &info) || !info.dli_fname)
        return api;
    // NOLOAD: only the plugin that is loaded already; it stays loaded for
    // the rest of the process anyway.
    void* plugin = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!plugin)
        return api;
    resolve(plugin, "sqlite3_prepare_v2", api.prepare);
    resolve(plugin, "sqlite3_bind_text16", api.bindText16);
    resolve(plugin, "sqlite3_step", api.step);
    resolve(plugin, "sqlite3_reset", api.reset);
    resolve(plugin, "sqlite3_finalize", api.finalize);
    resolve(plugin, "sqlite3_errmsg", api.errmsg);
    return api;
}

const SqliteApi* directSqliteApi(const QSqlDatabase& database, SqliteHandle*& handle)
{
    const QSqlDriver* driver = database.driver();
    if (!directInsertEnabled.load(std::memory_order_relaxed) || !driver)
        return nullptr;
    const QVariant value = driver->handle();
    if (!value.isValid() || qstrcmp(value.typeName(), "sqlite3*") != 0)
        return nullptr;
    handle = *static_cast<SqliteHandle* const*>(value.constData());
    if (!handle)
        return nullptr;
    static const SqliteApi api = resolveSqliteApi(driver->metaObject());
    return api.valid() ? &api : nullptr;
}

// The error text as Qt's SQLite driver forms it.
QString sqliteErrorText(const SqliteApi& api, SqliteHandle* handle, const char* driverText)
{
    return QSqlError(QCoreApplication::translate("QSQLiteResult", driverText),
                     QString::fromUtf8(api.errmsg(handle)))
        .text();
}

bool insertDirect(const SqliteApi& api, SqliteHandle* handle, const QString& sql,
                  const CsvTable& csv, const QList<qsizetype>& positions, QString& error)
{
    const QByteArray utf8 = sql.toUtf8();
    SqliteStatement* statement = nullptr;
    if (api.prepare(handle, utf8.constData(), int(utf8.size()), &statement, nullptr) != kSqliteOk) {
        error = sqliteErrorText(api, handle, "Unable to execute statement");
        api.finalize(statement);
        return false;
    }
    const auto finalize = qScopeGuard([&] { api.finalize(statement); });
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
            if (api.bindText16(statement, i + 1, data, int(size * 2), nullptr) != kSqliteOk) {
                error = sqliteErrorText(api, handle, "Unable to bind parameters");
                return false;
            }
        }
        const int result = api.step(statement);
        if (result != kSqliteDone && result != kSqliteRow) {
            error = sqliteErrorText(api, handle, "Unable to fetch row");
            api.reset(statement);
            return false;
        }
        api.reset(statement);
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
        if (!execSql(query, QStringLiteral("SELECT URL, Tabelle FROM CSV_DefTable"), error))
            return false;
        while (query.next()) {
            if (registrations.size() >= kRegistrationLimit) {
                error = tx("Die CSV-Verwaltungstabelle ist zu groß.");
                return false;
            }
            registrations.append({query.value(0).toString(), query.value(1).toString()});
        }
        if (query.lastError().isValid()) {
            error = query.lastError().text();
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
        const QString unreadable = tx("CSV zu „%1“ konnte nicht gelesen werden. ").arg(entry.table);
        QString path = localPath(entry.url);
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
        if (!execSql(query, QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(quoteId(entry.table)),
                     error))
            return false;
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) {
            if (record.fieldName(i).compare(QLatin1String("id"), Qt::CaseInsensitive) != 0)
                columns.append(record.fieldName(i));
        }
        query.finish();

        if (!execSql(query, QStringLiteral("DELETE FROM %1").arg(quoteId(entry.table)), error))
            return false;
        // Restart the id numbering at 1.
        if (!execSql(query,
                     QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = "
                                    "'sqlite_sequence'"),
                     error))
            return false;
        if (query.next()) {
            query.finish();
            // Table names are case-insensitive; so is the sequence row of a
            // table registered under another case.
            if (!query.prepare(
                    QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"))) {
                error = query.lastError().text();
                return false;
            }
            query.addBindValue(entry.table);
            if (!query.exec()) {
                error = query.lastError().text();
                return false;
            }
        } else if (query.lastError().isValid()) {
            error = query.lastError().text();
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

bool validImportTable(const QString& name)
{
    return !name.isEmpty() && !name.contains(QChar(u'\0'))
           && name.compare(QLatin1String("CSV_DefTable"), Qt::CaseInsensitive) != 0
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
        quoted.append(quoteId(column));
    }
    if (columns.isEmpty()) {
        error = tx("Bitte mindestens eine CSV-Spalte auswählen.");
        return false;
    }

    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoteId(table), quoted.join(QLatin1Char(',')),
                                 marks.join(QLatin1Char(',')));
    SqliteHandle* handle = nullptr;
    if (const SqliteApi* api = directSqliteApi(database, handle))
        return insertDirect(*api, handle, sql, csv, positions, error);

    QSqlQuery insert(database);
    if (!insert.prepare(sql)) {
        error = insert.lastError().text();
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
            error = insert.lastError().text();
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
        ManagedConnection connection;
        if (connection.openDefault(path, failure)) {
            QSqlQuery query(connection.database);
            if (execSql(query, kCreateDefTable, failure))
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

    ManagedConnection connection;
    if (!connection.openDefault(sqlitePath, error))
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
            definition += QLatin1Char(',') + quoteId(column) + QStringLiteral(" TEXT");
        ok = execSql(query, QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteId(table), definition),
                     error)
             && insertCsvRows(database, csv, table, columns, error)
             && execSql(query, kCreateDefTable, error);
        if (ok) {
            ok = query.prepare(QStringLiteral("INSERT INTO CSV_DefTable (URL, Tabelle) VALUES (?, ?)"));
            if (ok) {
                query.addBindValue(QFileInfo(csvPath).absoluteFilePath());
                query.addBindValue(table);
                ok = query.exec();
            }
            if (!ok)
                error = query.lastError().text();
        }
    }
    if (!ok) {
        database.rollback();
        return false;
    }
    if (!commitTransaction(database, error))
        return false;
    rows = csv.records.size();
    error.clear();
    return true;
}

bool reloadSqliteCsv(const EtkDatabaseSettings& settings, const QString& labelFilePath,
                     qint64& rows, QString& error)
{
    ManagedConnection connection;
    if (!connection.open(settings.fileName, labelFilePath, settings.sqliteWal,
                         settings.foreignKeys, settings.busyTimeout, error))
        return false;
    rows = 0;
    QSqlDatabase& database = connection.database;
    if (!beginTransaction(database, error))
        return false;
    qint64 total = 0;
    if (!refillCsvTables(database, total, error)) {
        database.rollback();
        return false;
    }
    if (!commitTransaction(database, error))
        return false;
    rows = total;
    error.clear();
    return true;
}

bool dropSqliteTable(const QString& sqlitePath, const QString& table, QString& error)
{
    if (!validImportTable(table)) {
        error = tx("Diese Tabelle kann nicht gelöscht werden.");
        return false;
    }
    ManagedConnection connection;
    if (!connection.openDefault(sqlitePath, error))
        return false;
    QSqlDatabase& database = connection.database;
    if (!beginTransaction(database, error))
        return false;
    bool ok;
    {
        QSqlQuery query(database);
        ok = execSql(query, QStringLiteral("DROP TABLE %1").arg(quoteId(table)), error);
        if (ok && database.tables(QSql::Tables).contains(QLatin1String("CSV_DefTable"),
                                                         Qt::CaseInsensitive)) {
            ok = query.prepare(
                QStringLiteral("DELETE FROM CSV_DefTable WHERE Tabelle = ? COLLATE NOCASE"));
            if (ok) {
                query.addBindValue(table);
                ok = query.exec();
            }
            if (!ok)
                error = query.lastError().text();
        }
    }
    if (!ok) {
        database.rollback();
        return false;
    }
    if (!commitTransaction(database, error))
        return false;
    error.clear();
    return true;
}

bool runSqliteMaintenance(const QString& sqlitePath, const QString& sql, QString& error)
{
    if (sql.trimmed().isEmpty()) {
        error = tx("Bitte eine SQL-Anweisung eingeben.");
        return false;
    }
    ManagedConnection connection;
    if (!connection.openDefault(sqlitePath, error))
        return false;
    QSqlDatabase& database = connection.database;
    if (!beginTransaction(database, error))
        return false;
    bool ok;
    {
        QSqlQuery query(database);
        ok = execSql(query, sql, error);
    }
    if (!ok) {
        database.rollback();
        return false;
    }
    if (!commitTransaction(database, error))
        return false;
    error.clear();
    return true;
}

} // namespace marvolect
