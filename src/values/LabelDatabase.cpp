#include "LabelDatabase.h"

#include "LabelCounters.h"
#include "language/Translation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUuid>

#include <algorithm>

#include <dlfcn.h>

struct sqlite3;

namespace marvolect {

namespace {

constexpr DatabaseDriver databaseDrivers[] = {
    {"SQLite", "SQLite", "QSQLITE", 0},
    {"FB", "Firebird", "QIBASE", 3050},
    {"IB", "InterBase", "QIBASE", 3050},
    {"MySQL", "MySQL / MariaDB", "QMYSQL", 3306},
    {"PG", "PostgreSQL", "QPSQL", 5432},
    {"MSSQL", "Microsoft SQL Server (ODBC)", "QODBC", 1433},
    {"Ora", "Oracle", "QOCI", 1521},
    {"ODBC", "ODBC", "QODBC", 0},
    {"DB2", "IBM Db2", "QDB2", 50000},
    {"ASA", "SAP SQL Anywhere (ODBC)", "QODBC", 2638},
    {"ADS", "Advantage (ODBC)", "QODBC", 6262},
};

const DatabaseDriver* const sqliteDriver = &databaseDrivers[0];

bool isKind(const DatabaseDriver* driver, const char* key)
{
    return driver && qstrcmp(driver->key, key) == 0;
}

// One statement of a read may run this long; a query from a label or a
// view in a database could otherwise compute forever.
constexpr int maxStatementSeconds = 120;

// Budget of one read in bytes: values plus a fixed share per cell, so that
// neither large values nor very wide results can exhaust memory.
constexpr qint64 maxReadBytes = qint64(256) * 1024 * 1024;
constexpr qint64 cellOverhead = 64;

qint64 valueBytes(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return qint64(value.toString().size()) * 2;
    case QMetaType::QByteArray:
        return value.toByteArray().size();
    default:
        return 16;
    }
}

// ---- installed ODBC drivers --------------------------------------------

QStringList unixOdbcDrivers()
{
    // SQLGetInstalledDrivers of unixODBC's installer library: the names
    // of the [sections] of odbcinst.ini, NUL-separated, ending in two NULs.
    using GetInstalledDrivers = int (*)(char*, unsigned short, unsigned short*);
    QLibrary library(QStringLiteral("odbcinst"), 2);
    auto get = reinterpret_cast<GetInstalledDrivers>(library.resolve("SQLGetInstalledDrivers"));
    if (!get)
        return {};
    QByteArray buffer(65535, '\0');
    unsigned short used = 0;
    if (!get(buffer.data(), static_cast<unsigned short>(buffer.size() - 1), &used))
        return {};
    QStringList names;
    for (const QByteArray& part : buffer.left(std::min<int>(used, buffer.size() - 1)).split('\0')) {
        if (!part.isEmpty())
            names.append(QString::fromLocal8Bit(part));
    }
    return names;
}

struct OdbcProviderSlot
{
    QMutex mutex;
    OdbcDriverListProvider provider;
};

OdbcProviderSlot& odbcProviderSlot()
{
    static OdbcProviderSlot slot;
    return slot;
}

// ---- remembered passwords ------------------------------------------------

struct PasswordTable
{
    QMutex mutex;
    QHash<QStringList, QString> passwords;
};

PasswordTable& passwordTable()
{
    static PasswordTable table;
    return table;
}

// ---- ODBC connection strings --------------------------------------------

bool addsOdbcAttributes(const QString& text)
{
    for (QChar c : text) {
        if (c == u'=' || c == u';' || c == u'{' || c == u'}')
            return true;
    }
    return false;
}

QString odbcBraced(QString value)
{
    value.replace(u'}', QStringLiteral("}}"));
    return u'{' + value + u'}';
}

QString chooseOdbcDriver(const DatabaseDriver* driver, const QStringList& installed)
{
    if (isKind(driver, "MSSQL")) {
        for (const char* wanted : {"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server",
                                   "ODBC Driver 13 for SQL Server", "SQL Server Native Client 11.0",
                                   "SQL Server"}) {
            for (const QString& name : installed) {
                if (name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0)
                    return name;
            }
        }
        return {};
    }
    const QString prefix = isKind(driver, "ASA") ? QStringLiteral("SQL Anywhere")
                                                 : QStringLiteral("Advantage");
    QString best;
    for (const QString& name : installed) {
        if (name.startsWith(prefix, Qt::CaseInsensitive) && (best.isEmpty() || name > best))
            best = name;
    }
    return best;
}

} // namespace

QString databaseLoginError(const QString& driverText, const QString& password)
{
    const QString sentence = tx("Die Datenbankverbindung konnte nicht geöffnet werden. %1");
    if (password.isEmpty())
        return sentence.arg(driverText);
    // Values the driver quotes as the password become bullets.
    static const QRegularExpression key(QStringLiteral("\\b(?:password|pwd)\\s*=\\s*"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QString bullets(4, QChar(0x2022));
    const QStringList forms{odbcBraced(password), u'\'' + password + u'\'', u'"' + password + u'"', password};
    QString text = driverText;
    for (qsizetype from = 0;;) {
        const QRegularExpressionMatch match = key.match(text, from);
        if (!match.hasMatch())
            break;
        from = match.capturedEnd();
        for (const QString& form : forms) {
            if (!QStringView(text).sliced(from).startsWith(form))
                continue;
            // A bare value ends where the driver's quoting would end it.
            const qsizetype end = from + form.size();
            if (form == password && end < text.size() && !text.at(end).isSpace()
                && !QStringView(u";,'\")").contains(text.at(end)))
                continue;
            text.replace(from, form.size(), bullets);
            from += bullets.size();
            break;
        }
    }
    // Anywhere else bullets would garble the text and tell where the
    // password's letters stand: the sentence goes out alone.
    if (text.contains(password, Qt::CaseInsensitive))
        return tx("Die Datenbankverbindung konnte nicht geöffnet werden.");
    return sentence.arg(text);
}

namespace {

// ---- single-statement check ---------------------------------------------

// How one database family reads quotes and comments. Each kind is checked
// under every reading its server may use, so that no text hides from the
// check what the server would run.
struct SqlLexing
{
    bool backslashInSingle = false; // '\'' (MySQL; PostgreSQL without standard strings)
    bool backslashInDouble = false; // "\"" (MySQL strings in double quotes)
    bool escapeStrings = false;     // E'\'' (PostgreSQL)
    bool dollarQuotes = false;      // $tag$ ... $tag$ (PostgreSQL)
    bool nestedComments = false;    // /* /* */ */ (PostgreSQL, SQL Server)
    bool hashComments = false;      // # to the line end (MySQL)
    bool dashNeedsSpace = false;    // "-- " only with a blank after it (MySQL)
    bool slashComments = false;     // // to the line end (SQL Anywhere)
    bool backticks = false;         // `name` (MySQL)
    bool brackets = false;          // [name] (SQL Server, SQL Anywhere, Advantage)
    bool alternativeQuotes = false; // q'[ ... ]' (Oracle, Firebird)
};

QList<SqlLexing> lexingsOf(const DatabaseDriver* driver)
{
    SqlLexing standard;

    SqlLexing postgres;
    postgres.escapeStrings = true;
    postgres.dollarQuotes = true;
    postgres.nestedComments = true;
    SqlLexing postgresBackslash = postgres;
    postgresBackslash.backslashInSingle = true;

    SqlLexing mysql;
    mysql.backslashInSingle = true;
    mysql.backslashInDouble = true;
    mysql.hashComments = true;
    mysql.dashNeedsSpace = true;
    mysql.backticks = true;
    SqlLexing mysqlAnsiQuotes = mysql; // ANSI_QUOTES: "name" is an identifier
    mysqlAnsiQuotes.backslashInDouble = false;
    SqlLexing mysqlNoBackslash = mysqlAnsiQuotes; // NO_BACKSLASH_ESCAPES
    mysqlNoBackslash.backslashInSingle = false;

    SqlLexing sqlServer;
    sqlServer.brackets = true;
    sqlServer.nestedComments = true;
    SqlLexing sqlServerFlat = sqlServer;
    sqlServerFlat.nestedComments = false;
    SqlLexing anywhere = sqlServerFlat;
    anywhere.slashComments = true;

    SqlLexing quoting;
    quoting.alternativeQuotes = true;

    const QList<SqlLexing> all = {standard, postgres, postgresBackslash, mysql, mysqlAnsiQuotes,
                                  mysqlNoBackslash, sqlServer, sqlServerFlat, anywhere, quoting};
    if (isKind(driver, "PG"))
        return {postgres, postgresBackslash};
    if (isKind(driver, "MySQL"))
        return {mysql, mysqlAnsiQuotes, mysqlNoBackslash};
    if (isKind(driver, "MSSQL"))
        return {sqlServer, sqlServerFlat};
    if (isKind(driver, "Ora") || isKind(driver, "FB") || isKind(driver, "IB"))
        return {standard, quoting};
    if (isKind(driver, "DB2"))
        return {standard};
    // ASA, ADS and plain ODBC data sources: the server is not known.
    return all;
}

bool identifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

bool dollarTagChar(QChar c, bool first)
{
    if (c == u'_' || c.unicode() >= 0x80 || (c.unicode() < 0x80 && c.isLetter()))
        return true;
    return !first && c.unicode() < 0x80 && c.isDigit();
}

// End (exclusive) of a quoted text opened at `start` by `quote`, or -1.
qsizetype quotedEnd(const QString& sql, qsizetype start, QChar quote, bool backslash)
{
    const qsizetype n = sql.size();
    qsizetype i = start + 1;
    while (i < n) {
        const QChar c = sql.at(i);
        if (backslash && c == u'\\') {
            i += 2;
        } else if (c == quote) {
            if (i + 1 < n && sql.at(i + 1) == quote)
                i += 2;
            else
                return i + 1;
        } else {
            ++i;
        }
    }
    return -1;
}

qsizetype lineEnd(const QString& sql, qsizetype i)
{
    while (i < sql.size() && sql.at(i) != u'\r' && sql.at(i) != u'\n')
        ++i;
    return i;
}

// The query with quotes and comments replaced by one space each; false
// for an executable or hint comment, and for a text whose many unclosed
// openings would each be scanned to its end again (quadratic time).
bool visibleSql(const QString& sql, const SqlLexing& lex, QString& visible)
{
    visible.clear();
    const qsizetype n = sql.size();
    const qint64 rescanBudget = 16 * qint64(n) + (qint64(1) << 20);
    qint64 rescanned = 0;
    auto at = [&](qsizetype i) { return i < n ? sql.at(i) : QChar(); };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        const QChar previous = i > 0 ? sql.at(i - 1) : QChar();
        qsizetype end = -1;
        bool scanned = false; // an opening was searched for its close
        if (c == u'-' && at(i + 1) == u'-') {
            const QChar after = at(i + 2);
            if (!lex.dashNeedsSpace || i + 2 >= n || after.isSpace() || after.unicode() < 0x20)
                end = lineEnd(sql, i);
        } else if ((c == u'#' && lex.hashComments)
                   || (c == u'/' && at(i + 1) == u'/' && lex.slashComments)) {
            end = lineEnd(sql, i);
        } else if (c == u'/' && at(i + 1) == u'*') {
            qsizetype j = i + 2;
            while (j < n && sql.at(j).isSpace())
                ++j;
            if (at(j) == u'!' || at(j) == u'+' || ((at(j) == u'M' || at(j) == u'm') && at(j + 1) == u'!'))
                return false;
            scanned = true;
            int depth = 1;
            j = i + 2;
            while (j < n && depth > 0) {
                if (sql.at(j) == u'*' && at(j + 1) == u'/') {
                    --depth;
                    j += 2;
                } else if (lex.nestedComments && sql.at(j) == u'/' && at(j + 1) == u'*') {
                    ++depth;
                    j += 2;
                } else {
                    ++j;
                }
            }
            if (depth == 0)
                end = j;
        } else if (c == u'\'') {
            scanned = true;
            bool backslash = lex.backslashInSingle;
            if (lex.escapeStrings && (previous == u'E' || previous == u'e')
                && (i < 2 || !identifierChar(sql.at(i - 2))))
                backslash = true;
            if (lex.alternativeQuotes && (previous == u'q' || previous == u'Q')
                && (i < 2 || !identifierChar(sql.at(i - 2)) || sql.at(i - 2) == u'N'
                    || sql.at(i - 2) == u'n')
                && i + 1 < n) {
                const QChar open = sql.at(i + 1);
                QChar close = open;
                if (open == u'[') close = u']';
                else if (open == u'{') close = u'}';
                else if (open == u'(') close = u')';
                else if (open == u'<') close = u'>';
                for (qsizetype j = i + 2; j + 1 < n; ++j) {
                    if (sql.at(j) == close && sql.at(j + 1) == u'\'') {
                        end = j + 2;
                        break;
                    }
                }
            } else {
                end = quotedEnd(sql, i, c, backslash);
            }
        } else if (c == u'"') {
            scanned = true;
            end = quotedEnd(sql, i, c, lex.backslashInDouble);
        } else if (c == u'`' && lex.backticks) {
            scanned = true;
            end = quotedEnd(sql, i, c, false);
        } else if (c == u'[' && lex.brackets) {
            scanned = true;
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == u']') {
                    if (at(j + 1) == u']') {
                        j += 2;
                        continue;
                    }
                    end = j + 1;
                    break;
                }
                ++j;
            }
        } else if (c == u'$' && lex.dollarQuotes && !identifierChar(previous)) {
            qsizetype j = i + 1;
            if (j < n && dollarTagChar(sql.at(j), true)) {
                while (j < n && dollarTagChar(sql.at(j), false))
                    ++j;
            }
            if (at(j) == u'$') {
                scanned = true;
                const QString tag = sql.mid(i, j - i + 1);
                const qsizetype close = sql.indexOf(tag, j + 1);
                if (close >= 0)
                    end = close + tag.size();
            }
        }
        if (end > i) {
            visible.append(u' ');
            i = end;
        } else {
            // Plain text, or an opening that is never closed: stays visible.
            if (scanned && (rescanned += n - i) > rescanBudget)
                return false;
            visible.append(c);
            ++i;
        }
    }
    return true;
}

const QRegularExpression& leadingSelect()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(?:(?:--[^\r\n]*(?:\r\n|\r|\n|$)|/\*[\s\S]*?\*/)\s*)*(?:SELECT|WITH)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& forbiddenOutsideQuotes()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*;|;\s*\S|/\*\s*[!+]|\b(?:INSERT|UPDATE|DELETE|MERGE|CREATE|ALTER|DROP|TRUNCATE|INTO|EXEC(?:UTE)?|CALL|COPY|COMMIT|ROLLBACK|GRANT|REVOKE)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString cancelledMessage()
{
    return tx("Die Datensatzabfrage wurde abgebrochen.");
}

// ---- long SQLite statements ----------------------------------------------


using SqliteProgressHandler = void (*)(sqlite3*, int, int (*)(void*), void*);

// sqlite3_progress_handler of the SQLite library the Qt driver uses; null
// when that library is not the shared system one.
SqliteProgressHandler sqliteProgressHandler()
{
    static const SqliteProgressHandler handler = []() -> SqliteProgressHandler {
        void* library = dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
        return library ? reinterpret_cast<SqliteProgressHandler>(dlsym(library, "sqlite3_progress_handler"))
                       : nullptr;
    }();
    return handler;
}

// Interrupts a running SQLite statement when the read is cancelled or runs
// too long; installed for the lifetime of the object.
class SqliteWatch
{
public:
    SqliteWatch(const QSqlDatabase& database, const std::function<bool()>& cancel)
        : cancel(cancel)
    {
        const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
        if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
            return;
        connection = *static_cast<sqlite3* const*>(handle.constData());
        install = sqliteProgressHandler();
        if (!connection || !install)
            return;
        timer.start();
        install(connection, 10000, &SqliteWatch::poll, this);
    }
    ~SqliteWatch()
    {
        if (connection && install)
            install(connection, 0, nullptr, nullptr);
    }
    SqliteWatch(const SqliteWatch&) = delete;
    SqliteWatch& operator=(const SqliteWatch&) = delete;

    bool cancelled = false;
    bool timedOut = false;

private:
    static int poll(void* data)
    {
        auto* self = static_cast<SqliteWatch*>(data);
        const qint64 elapsed = self->timer.elapsed();
        if (elapsed > qint64(maxStatementSeconds) * 1000) {
            self->timedOut = true;
            return 1;
        }
        if (self->cancel && elapsed - self->lastPoll >= 100) {
            self->lastPoll = elapsed;
            if (self->cancel()) {
                self->cancelled = true;
                return 1;
            }
        }
        return 0;
    }

    const std::function<bool()>& cancel;
    sqlite3* connection = nullptr;
    SqliteProgressHandler install = nullptr;
    QElapsedTimer timer;
    qint64 lastPoll = 0;
};

} // namespace

// ---- kinds ---------------------------------------------------------------

const DatabaseDriver* databaseDriver(const QString& text)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return sqliteDriver;
    for (const DatabaseDriver& row : databaseDrivers) {
        if (name.compare(QLatin1String(row.key), Qt::CaseInsensitive) == 0)
            return &row;
    }
    if (name.compare(QLatin1String("QODBC"), Qt::CaseInsensitive) == 0) {
        for (const DatabaseDriver& row : databaseDrivers) {
            if (isKind(&row, "ODBC"))
                return &row;
        }
    }
    for (const DatabaseDriver& row : databaseDrivers) {
        if (name.compare(QLatin1String(row.plugin), Qt::CaseInsensitive) == 0)
            return &row;
    }
    return nullptr;
}

QString canonicalDatabaseDriver(const QString& text)
{
    const DatabaseDriver* driver = databaseDriver(text);
    return driver ? QString::fromLatin1(driver->key) : text;
}

bool isSqliteDatabaseDriver(const QString& text)
{
    return databaseDriver(text) == sqliteDriver;
}

QVariantList labelDatabaseDrivers()
{
    QVariantList list;
    for (const DatabaseDriver& row : databaseDrivers) {
        const QString plugin = QString::fromLatin1(row.plugin);
        list.append(QVariantMap{{QStringLiteral("id"), QString::fromLatin1(row.key)},
                                {QStringLiteral("label"), QString::fromUtf8(row.label)},
                                {QStringLiteral("plugin"), plugin},
                                {QStringLiteral("available"), QSqlDatabase::isDriverAvailable(plugin)},
                                {QStringLiteral("port"), row.defaultPort}});
    }
    return list;
}

void setOdbcDriverListProvider(OdbcDriverListProvider provider)
{
    OdbcProviderSlot& slot = odbcProviderSlot();
    QMutexLocker locker(&slot.mutex);
    slot.provider = std::move(provider);
}

QStringList installedOdbcDrivers()
{
    OdbcDriverListProvider provider;
    {
        OdbcProviderSlot& slot = odbcProviderSlot();
        QMutexLocker locker(&slot.mutex);
        provider = slot.provider;
    }
    return provider ? provider() : unixOdbcDrivers();
}

// ---- SQLite references ---------------------------------------------------

QString localDatabasePath(const QString& reference)
{
    QString path = reference;
    if (reference.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(reference, QUrl::TolerantMode);
        if (!url.isLocalFile() || url.hasQuery() || url.hasFragment())
            return {};
        path = url.toLocalFile();
    }
    if (path.isEmpty() || path.contains(QChar(0)))
        return {};
    return QDir::fromNativeSeparators(path);
}

QString databaseFile(const QString& reference, const QString& labelFilePath)
{
    QString path = localDatabasePath(reference);
    if (path.isEmpty())
        return {};
    if (QDir::isRelativePath(path)) {
        if (labelFilePath.isEmpty())
            return {};
        path = QFileInfo(labelFilePath).absoluteDir().absoluteFilePath(path);
    }
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || !info.isReadable())
        return {};
    return info.absoluteFilePath();
}

QString sqliteDatabasePath(const QString& reference, const QString& labelFilePath)
{
    return databaseFile(reference, labelFilePath);
}

QString rebaseSqliteReference(const QString& reference, const QString& oldLabelPath,
                              const QString& newLabelPath)
{
    if (oldLabelPath.isEmpty() || newLabelPath.isEmpty())
        return reference;
    const QString local = localDatabasePath(reference);
    if (local.isEmpty() || !QDir::isRelativePath(local))
        return reference;
    const QDir oldDir = QFileInfo(oldLabelPath).absoluteDir();
    const QDir newDir = QFileInfo(newLabelPath).absoluteDir();
    if (oldDir == newDir)
        return reference;
    return QDir::fromNativeSeparators(newDir.relativeFilePath(oldDir.absoluteFilePath(local)));
}

// ---- connection ----------------------------------------------------------

DatabaseConnection::~DatabaseConnection()
{
    if (name.isEmpty())
        return;
    database.close();
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

bool DatabaseConnection::open(const EtkDatabaseSettings& settings, const QString& labelFilePath,
                              QString& error, bool manage)
{
    const DatabaseDriver* driver = databaseDriver(settings.driver);
    if (!driver) {
        error = tx("Der Datenbanktreiber „%1“ ist unbekannt.").arg(settings.driver);
        return false;
    }

    if (driver == sqliteDriver) {
        const QString path = databaseFile(settings.fileName, labelFilePath);
        if (path.isEmpty()) {
            error = tx("SQLite-Datei nicht gefunden oder nicht lesbar. %1").arg(settings.fileName);
            return false;
        }
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
            error = tx("Der Qt-Treiber QSQLITE konnte nicht geladen werden.");
            return false;
        }
        name = QUuid::createUuid().toString(QUuid::WithoutBraces);
        database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        const QString busy = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(std::clamp<qint32>(settings.busyTimeout, 0, 30000));
        const bool readOnly = !manage && settings.sqliteReadOnly;
        database.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;") + busy : busy);
        if (!database.open()) {
            error = tx("Die SQLite-Datei konnte nicht geöffnet werden. %1").arg(database.lastError().text());
            return false;
        }
        QSqlQuery query(database);
        if (!readOnly && settings.sqliteWal && !query.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
            error = tx("SQLite-WAL konnte nicht aktiviert werden. %1").arg(query.lastError().text());
            return false;
        }
        QStringList pragmas;
        if (!manage)
            pragmas.append(QStringLiteral("PRAGMA query_only = ON"));
        pragmas.append(QStringLiteral("PRAGMA trusted_schema = OFF"));
        pragmas.append(settings.foreignKeys ? QStringLiteral("PRAGMA foreign_keys = ON")
                                            : QStringLiteral("PRAGMA foreign_keys = OFF"));
        for (const QString& pragma : pragmas) {
            if (!query.exec(pragma)) {
                error = tx("Der Lesezugriff auf SQLite konnte nicht eingerichtet werden. %1")
                            .arg(query.lastError().text());
                return false;
            }
        }
        return true;
    }

    if (manage) {
        error = tx("Die Tabellenverwaltung setzt eine SQLite-Datei voraus.");
        return false;
    }
    const QString databaseName = settings.fileName.trimmed();
    if (databaseName.isEmpty()) {
        error = tx("Bitte einen Datenbanknamen oder eine ODBC-Datenquelle angeben.");
        return false;
    }
    const QString plugin = QString::fromLatin1(driver->plugin);
    const QString label = QString::fromUtf8(driver->label);
    if (!QSqlDatabase::isDriverAvailable(plugin)) {
        error = tx("Für „%1“ fehlt das Qt-SQL-Plugin %2. Installiere das Plugin oder wähle eine ODBC-Datenquelle.")
                    .arg(label, plugin);
        return false;
    }
    const bool odbc = plugin == QLatin1String("QODBC");
    const int port = settings.port >= 1 ? settings.port : driver->defaultPort;
    const QString password = settings.password.isEmpty() ? rememberedDatabasePassword(settings)
                                                         : settings.password;

    // ODBC: every attribute comes from us. Qt's own UID/PWD quoting is not
    // understood by the driver manager, so neither goes through Qt.
    QString odbcString;
    if (odbc) {
        if (addsOdbcAttributes(settings.fileName) || addsOdbcAttributes(settings.server)) {
            error = tx("Bitte den Namen einer eingerichteten ODBC-Datenquelle (DSN) eingeben.");
            return false;
        }
        if (addsOdbcAttributes(settings.user)) {
            error = tx("Der Benutzername darf keines der Zeichen = ; { } enthalten.");
            return false;
        }
        QString credentials;
        if (!settings.user.isEmpty())
            credentials += QStringLiteral("UID=%1;").arg(settings.user);
        if (!password.isEmpty())
            credentials += QStringLiteral("PWD=%1;").arg(odbcBraced(password));
        const QString server = settings.server.trimmed();
        if (!isKind(driver, "ODBC") && !server.isEmpty()) {
            const QString chosen = chooseOdbcDriver(driver, installedOdbcDrivers());
            if (chosen.isEmpty()) {
                error = tx("Für „%1“ ist kein ODBC-Treiber installiert.").arg(label);
                return false;
            }
            const QString portText = QString::number(port);
            if (isKind(driver, "ASA")) {
                odbcString = QStringLiteral("DRIVER=%1;HOST=%2:%3;DBN=%4;")
                                 .arg(odbcBraced(chosen), server, portText, databaseName);
            } else if (isKind(driver, "ADS")) {
                odbcString = QStringLiteral("DRIVER=%1;DataDirectory=\\\\%2:%3\\%4;ServerTypes=2;")
                                 .arg(odbcBraced(chosen), server, portText, databaseName);
            } else {
                const bool trust = QSettings(QStringLiteral("MarvolectVyx"),
                                             QStringLiteral("MarvolectVyx-Qt"))
                                       .value(QStringLiteral("database/trustServerCertificate"), false)
                                       .toBool();
                odbcString = QStringLiteral("DRIVER=%1;SERVER=%2,%3;DATABASE=%4;TrustServerCertificate=%5;")
                                 .arg(odbcBraced(chosen), server, portText, databaseName,
                                      trust ? QStringLiteral("yes") : QStringLiteral("no"));
            }
            odbcString += credentials;
        } else if (!credentials.isEmpty()) {
            // Qt passes a connection string on unchanged only when it names a
            // DRIVER; after DSN the driver manager ignores the empty one.
            odbcString = QStringLiteral("DSN=%1;%2DRIVER={};").arg(databaseName, credentials);
        } else {
            odbcString = databaseName;
        }
        // Qt reads any text holding ".dsn" as the path of a file data source,
        // which could name a driver library of its own.
        if (odbcString.contains(QLatin1String(".dsn"), Qt::CaseInsensitive)) {
            error = tx("Die ODBC-Verbindungsangaben dürfen „.dsn“ nicht enthalten.");
            return false;
        }
    }
    if (plugin == QLatin1String("QIBASE")
        && (settings.charset.contains(u';') || settings.charset.contains(u'='))) {
        error = tx("Der Zeichensatz „%1“ ist ungültig.").arg(settings.charset);
        return false;
    }

    name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    database = QSqlDatabase::addDatabase(plugin, name);
    if (!database.isValid()) {
        error = tx("Das Qt-SQL-Plugin %1 konnte nicht geladen werden. Prüfe die Clientbibliotheken.")
                    .arg(plugin);
        return false;
    }
    database.setDatabaseName(odbc ? odbcString : databaseName);
    if (!odbc) {
        database.setHostName(settings.server.isEmpty() ? QStringLiteral("localhost") : settings.server);
        database.setPort(port);
    }
    const QString timeout = QString::number(std::clamp<qint32>(settings.loginTimeout, 1, 300));
    if (odbc || plugin == QLatin1String("QDB2")) {
        database.setConnectOptions(
            QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY;SQL_ATTR_LOGIN_TIMEOUT=") + timeout);
    } else if (plugin == QLatin1String("QPSQL")) {
        database.setConnectOptions(QStringLiteral("connect_timeout=") + timeout);
    } else if (plugin == QLatin1String("QMYSQL")) {
        // A server named by a label must not be able to ask for local files.
        database.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=") + timeout
                                   + QStringLiteral(";MYSQL_OPT_LOCAL_INFILE=0"));
    } else if (plugin == QLatin1String("QIBASE") && !settings.charset.isEmpty()) {
        database.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=") + settings.charset);
    }

    const bool opened = odbc ? database.open() : database.open(settings.user, password);
    if (!opened) {
        error = databaseLoginError(database.lastError().text(), password);
        return false;
    }

    QString readOnly;
    if (plugin == QLatin1String("QMYSQL"))
        readOnly = QStringLiteral("START TRANSACTION READ ONLY");
    else if (plugin == QLatin1String("QPSQL"))
        readOnly = QStringLiteral("BEGIN READ ONLY");
    else if (plugin == QLatin1String("QOCI"))
        readOnly = QStringLiteral("SET TRANSACTION READ ONLY");
    if (!readOnly.isEmpty()) {
        QSqlQuery query(database);
        if (!query.exec(readOnly)) {
            error = tx("Die schreibgeschützte Abfrage konnte nicht vorbereitet werden. %1")
                        .arg(query.lastError().text());
            return false;
        }
        // The server ends a statement that runs too long. MariaDB and MySQL
        // name the limit differently; older servers have none.
        if (plugin == QLatin1String("QPSQL")) {
            query.exec(QStringLiteral("SET LOCAL statement_timeout = %1").arg(maxStatementSeconds * 1000));
        } else if (plugin == QLatin1String("QMYSQL")
                   && !query.exec(QStringLiteral("SET SESSION max_statement_time = %1").arg(maxStatementSeconds))) {
            query.exec(QStringLiteral("SET SESSION max_execution_time = %1").arg(maxStatementSeconds * 1000));
        }
    }
    return true;
}

// ---- remembered passwords ------------------------------------------------

QStringList passwordKey(const EtkDatabaseSettings& settings)
{
    const DatabaseDriver* driver = databaseDriver(settings.driver);
    return {driver ? QString::fromLatin1(driver->key) : settings.driver, settings.fileName,
            settings.server, QString::number(settings.port), settings.user};
}

void rememberDatabasePassword(const EtkDatabaseSettings& settings)
{
    if (settings.password.isEmpty() || isSqliteDatabaseDriver(settings.driver))
        return;
    const QStringList key = passwordKey(settings);
    PasswordTable& table = passwordTable();
    QMutexLocker locker(&table.mutex);
    table.passwords.insert(key, settings.password);
}

bool databasePasswordKnown(const EtkDatabaseSettings& settings)
{
    if (!settings.password.isEmpty() || isSqliteDatabaseDriver(settings.driver))
        return true;
    const QStringList key = passwordKey(settings);
    PasswordTable& table = passwordTable();
    QMutexLocker locker(&table.mutex);
    return table.passwords.contains(key);
}

QString rememberedDatabasePassword(const EtkDatabaseSettings& settings)
{
    const QStringList key = passwordKey(settings);
    PasswordTable& table = passwordTable();
    QMutexLocker locker(&table.mutex);
    return table.passwords.value(key);
}

// ---- queries -------------------------------------------------------------

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString sqliteTableQuery(const QString& table)
{
    return QStringLiteral("SELECT * FROM %1").arg(quoteIdentifier(table));
}

QString labelDatabaseTableQuery(const QString& table, const QString& driver)
{
    const DatabaseDriver* kind = databaseDriver(driver);
    if (kind == sqliteDriver)
        return sqliteTableQuery(table);
    QStringList parts = table.split(u'.');
    for (QString& part : parts) {
        if (isKind(kind, "MySQL")) {
            part.replace(u'`', QStringLiteral("``"));
            part = u'`' + part + u'`';
        } else {
            part = quoteIdentifier(part);
        }
    }
    return QStringLiteral("SELECT * FROM %1").arg(parts.join(u'.'));
}

bool executeSql(QSqlQuery& query, const QString& sql, QString& error)
{
    if (query.exec(sql))
        return true;
    error = query.lastError().text();
    return false;
}

bool checkLabelQuery(const QString& query, const QString& driver, QString& error)
{
    if (!leadingSelect().match(query).hasMatch()) {
        error = tx("Die Datenbankabfrage muss mit SELECT oder WITH beginnen.");
        return false;
    }
    const DatabaseDriver* kind = databaseDriver(driver);
    if (kind != sqliteDriver) {
        for (const SqlLexing& lexing : lexingsOf(kind)) {
            QString visible;
            if (!visibleSql(query, lexing, visible) || forbiddenOutsideQuotes().match(visible).hasMatch()) {
                error = tx("Die Etikettenabfrage muss aus einer einzelnen lesenden SELECT-Abfrage bestehen.");
                return false;
            }
        }
    }
    error.clear();
    return true;
}

bool readSqliteTableNames(const EtkDatabaseSettings& settings, const QString& labelFilePath,
                          QStringList& names, QString& error)
{
    DatabaseConnection connection;
    if (!connection.open(settings, labelFilePath, error))
        return false;
    QStringList list;
    if (isSqliteDatabaseDriver(settings.driver)) {
        QSqlQuery query(connection.database);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') "
                                       "AND name NOT GLOB 'sqlite_*' ORDER BY name COLLATE NOCASE, name"))) {
            error = tx("Die SQLite-Tabellen konnten nicht gelesen werden. %1").arg(query.lastError().text());
            return false;
        }
        while (query.next()) {
            if (list.size() >= maxDatabaseRows) {
                error = tx("Die Abfrage liefert mehr als %1 Datensätze. Bitte die Auswahl eingrenzen.")
                            .arg(maxDatabaseRows);
                return false;
            }
            list.append(query.value(0).toString());
        }
        if (query.lastError().isValid()) {
            error = query.lastError().text();
            return false;
        }
    } else {
        list = connection.database.tables(QSql::Tables) + connection.database.tables(QSql::Views);
        list.removeDuplicates();
        std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
    }
    names = list;
    error.clear();
    return true;
}

bool readSqliteRows(const EtkDatabaseSettings& settings, const QString& labelFilePath,
                    QList<DatabaseRow>& rows, QString& error, QStringList* columns, qint64 maxRows,
                    const std::function<bool()>& cancel, qint64 skipRows)
{
    auto cancelled = [&] {
        if (cancel && cancel()) {
            error = cancelledMessage();
            return true;
        }
        return false;
    };
    if (cancelled())
        return false;
    QString checkError;
    if (!checkLabelQuery(settings.query, settings.driver, checkError)) {
        error = checkError;
        return false;
    }

    DatabaseConnection connection;
    if (!connection.open(settings, labelFilePath, error))
        return false;
    QList<DatabaseRow> collected;
    QStringList names;
    {
        QSqlQuery query(connection.database);
        query.setForwardOnly(true);
        if (cancelled())
            return false;
        SqliteWatch watch(connection.database, cancel);
        auto interrupted = [&] {
            if (watch.cancelled)
                error = cancelledMessage();
            else if (watch.timedOut)
                error = tx("Die Datenbankabfrage hat zu lange gedauert und wurde abgebrochen.");
            return watch.cancelled || watch.timedOut;
        };
        const bool executed = query.exec(settings.query);
        if (interrupted() || cancelled())
            return false;
        if (!executed || !query.isSelect()) {
            error = tx("Die Datenbankabfrage konnte nicht ausgeführt werden. %1").arg(query.lastError().text());
            return false;
        }
        const QSqlRecord record = query.record();
        QSet<QString> folded;
        for (int i = 0; i < record.count(); ++i) {
            const QString column = record.fieldName(i);
            const QString key = column.toCaseFolded();
            if (folded.contains(key)) {
                error = tx("Die Abfrage liefert die Spalte „%1“ mehrfach. Bitte verschiedene Spaltenaliasnamen verwenden.")
                            .arg(column);
                return false;
            }
            folded.insert(key);
            names.append(column);
        }
        qint64 bytes = 0;
        qint64 skipped = 0;
        while (query.next()) {
            if (cancelled())
                return false;
            if (skipped < skipRows) {
                ++skipped;
                continue;
            }
            if (collected.size() >= maxDatabaseRows) {
                error = tx("Die Abfrage liefert mehr als %1 Datensätze. Bitte die Auswahl eingrenzen.")
                            .arg(maxDatabaseRows);
                return false;
            }
            DatabaseRow row;
            for (int i = 0; i < names.size(); ++i) {
                const QVariant value = query.value(i);
                bytes += cellOverhead + valueBytes(value);
                row.insert(names.at(i), value);
            }
            if (bytes > maxReadBytes) {
                error = tx("Die Abfrage liefert mehr als %1 MiB Daten. Bitte die Auswahl eingrenzen.")
                            .arg(maxReadBytes / (1024 * 1024));
                return false;
            }
            collected.append(std::move(row));
            if (maxRows >= 1 && collected.size() >= maxRows)
                break;
        }
        if (interrupted() || cancelled())
            return false;
        if (query.lastError().isValid()) {
            error = query.lastError().text();
            return false;
        }
    }
    rows = std::move(collected);
    if (columns)
        *columns = names;
    error.clear();
    return true;
}

// ---- binding -------------------------------------------------------------

bool sqliteField(const DatabaseRow& row, const QString& name, QVariant& value)
{
    const auto exact = row.constFind(name);
    if (exact != row.constEnd()) {
        value = exact.value();
        return true;
    }
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            value = it.value();
            return true;
        }
    }
    return false;
}

bool bindSqliteRow(EtkDocument& document, const DatabaseRow& row, QString& error)
{
    EtkDocument bound = document;
    auto bindList = [&](QList<EtkObject>& objects) {
        for (EtkObject& object : objects) {
            if ((object.kind != ObjectKind::Text && object.kind != ObjectKind::Barcode) || object.dataMode != 3)
                continue;
            QVariant value;
            if (!object.databaseField.trimmed().isEmpty())
                sqliteField(row, object.databaseField, value);
            QString text = value.isNull() ? QString() : value.toString();
            if (object.kind == ObjectKind::Text && !text.isEmpty()) {
                if (!formatLabelNumber(object, text, error)) {
                    text = QStringLiteral("Fehler");
                    error.clear();
                }
            }
            object.text = text;
        }
    };
    bindList(bound.objects);
    bindList(bound.outsideObjects);
    document = std::move(bound);
    return true;
}

} // namespace marvolect
