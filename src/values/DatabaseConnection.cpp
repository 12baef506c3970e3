// Database connections: one named Qt SQL connection per operation, set up
// read-only for labels, with the ODBC connection string built from the
// label's settings, and the login message that never shows the password.

#include "values/LabelDatabase_p.h"

#include "language/SettingsStore.h"
#include "language/Translation.h"
#include "values/ServerCells_p.h"
#include "values/SqliteLibrary_p.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

namespace marvolect {

namespace {

bool addsOdbcAttributes(const QString& text)
{
    // Any of these four characters lets a value end its own attribute or brace and add new ones to
    // the ODBC connection string built in open, so true means the text cannot be placed there.
    // Empty text gives false.
    for (QChar c : text) {
        if (c == u'=' || c == u';' || c == u'{' || c == u'}')
            return true;
    }
    return false;
}

// Wraps a value in ODBC braces and doubles each closing brace so it cannot end the value early.
// For example, ab}c becomes {ab}}c}. The value is taken by copy because it is edited in place.
QString odbcBraced(QString value)
{
    value.replace(u'}', QStringLiteral("}}"));
    return u'{' + value + u'}';
}

// Returns the installed ODBC driver name to write into DRIVER=, or empty when none fits. For MSSQL
// the fixed list is walked in order and the first installed match is returned with its installed
// spelling. For other kinds the installed name starting with the kind's prefix that compares
// highest as a string wins.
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

// The limit is given in whole MiB by integer division of maxSqliteReadValueBytes, the same value
// open applies as the length limit on reading connections.
QString valueTooLargeMessage()
{
    return tx("Die Abfrage liefert einen Wert von mehr als %1 MiB. Bitte die Auswahl eingrenzen.")
        .arg(maxSqliteReadValueBytes / (1024 * 1024));
}

// Turns a failed query into sentence with its %1 filled. A SQLite too-big error becomes the size
// message; any other error gets databaseErrorText.
QString queryFailure(const QSqlQuery& query, const QString& sentence)
{
    const QSqlError error = query.lastError();
    bool number = false;
    // toInt runs before number is read in this condition. A non-numeric native code therefore
    // gives up the size message rather than counting as code 0.
    if (query.driver() && query.driver()->dbmsType() == QSqlDriver::SQLite
        && error.nativeErrorCode().toInt(&number) == SQLITE_TOOBIG && number)
        return valueTooLargeMessage();
    return sentence.arg(databaseErrorText(error, query.driver()));
}

QString sqliteFailureWords(int code, sqlite3* handle)
{
    // A null handle yields no file name, and the result falls back to empty.
    const char* name = handle ? sqlite3_db_filename(handle, "main") : nullptr;
    if (!name || !*name) // a temporary database has no file to name
        return {};
    const QString file = QString::fromUtf8(name);
    // Only the corrupt, not-a-database and full codes get a sentence naming the file. Every other
    // code returns empty, so callers use the driver's own text.
    switch (code & 0xff) { // extended codes keep the primary one in the low byte
    case SQLITE_CORRUPT:
        return tx("Die SQLite-Datei „%1“ ist beschädigt. Bitte eine Sicherung der Datei verwenden.").arg(file);
    case SQLITE_NOTADB:
        return tx("Die Datei „%1“ ist keine SQLite-Datenbank oder ist beschädigt.").arg(file);
    case SQLITE_FULL:
        return tx("Die SQLite-Datei „%1“ kann nicht weiter wachsen: Der Datenträger ist voll oder die Datei hat "
                  "ihre Größengrenze erreicht.")
            .arg(file);
    default:
        return {};
    }
}

QString sqliteErrorText(sqlite3* handle, const char* driverText)
{
    // The file-specific sentence comes first. Without one, the driver text is translated in the
    // QSQLiteResult context and joined with sqlite3_errmsg through QSqlError::text.
    const QString words = sqliteFailureWords(sqlite3_extended_errcode(handle), handle);
    if (!words.isEmpty())
        return words;
    return QSqlError(QCoreApplication::translate("QSQLiteResult", driverText),
                     QString::fromUtf8(sqlite3_errmsg(handle)))
        .text();
}

QString databaseErrorText(const QSqlError& error, const QSqlDriver* driver)
{
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number);
    // The file-specific sentence is tried only for a numeric native code on a SQLite driver, using
    // that driver's underlying handle. Otherwise, or when it is empty, QSqlError::text is
    // returned.
    if (number && driver && driver->dbmsType() == QSqlDriver::SQLite) {
        const QString words = sqliteFailureWords(code, sqliteConnection(driver));
        if (!words.isEmpty())
            return words;
    }
    return error.text();
}

QString databaseLoginError(const QString& driverText, const QString& password)
{
    // With no password there is nothing to hide, and the driver text is used as it stands.
    const QString sentence = tx("Die Datenbankverbindung konnte nicht geöffnet werden. %1");
    if (password.isEmpty())
        return sentence.arg(driverText);
    // Values the driver quotes as the password become bullets.
    static const QRegularExpression key(QStringLiteral("\\b(?:password|pwd)\\s*=\\s*"),
                                        QRegularExpression::CaseInsensitiveOption);
    // Every occurrence gets four bullets, whatever the password's length.
    const QString bullets(4, QChar(0x2022));
    // Braced and quoted forms come before the bare password, so quotes are replaced together with
    // the value. With password se}cret, the text PWD={se}}cret} matches the first form and becomes
    // PWD=••••.
    const QStringList forms{odbcBraced(password), u'\'' + password + u'\'', u'"' + password + u'"', password};
    QString text = driverText;
    for (qsizetype from = 0;;) {
        const QRegularExpressionMatch match = key.match(text, from);
        if (!match.hasMatch())
            break;
        // from moves past each key found, and later past the bullets put in. The next search
        // therefore starts after text already handled, and the loop ends when no key remains.
        from = match.capturedEnd();
        for (const QString& form : forms) {
            if (!QStringView(text).sliced(from).startsWith(form))
                continue;
            // A bare value ends where the driver's quoting would end it.
            const qsizetype end = from + form.size();
            // Example: with password abc, the text pwd=abcdef is followed by d, so the bare form
            // is skipped. The letters stay in the text, and the check below then returns the bare
            // sentence.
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

DatabaseConnection::~DatabaseConnection()
{
    // An empty name means open never registered a connection.
    if (name.isEmpty())
        return;
    // The member is closed and reset before removeDatabase, because Qt warns and keeps the
    // connection while a QSqlDatabase still refers to it.
    database.close();
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

// Returns false with a message for the user in error on any failure. With manage, only SQLite is
// accepted, and it opens writable with the larger value limit. Server drivers either get host,
// port and login through Qt or one ODBC connection string. Some plugins then start a read-only
// transaction. Once a connection is registered, name holds it and the destructor removes it even
// after a failed open.
bool DatabaseConnection::open(const EtkDatabaseSettings& settings, const QString& labelFilePath,
                              QString& error, bool manage)
{
    const DatabaseDriver* driver = databaseDriver(settings.driver);
    if (!driver) {
        error = tx("Der Datenbanktreiber „%1“ ist unbekannt.").arg(settings.driver);
        return false;
    }

    if (driver == sqliteDatabaseKind()) {
        const QString path = databaseFile(settings.fileName, labelFilePath);
        if (path.isEmpty()) {
            error = tx("SQLite-Datei nicht gefunden oder nicht lesbar. %1").arg(settings.fileName);
            return false;
        }
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
            error = tx("Der Qt-Treiber QSQLITE konnte nicht geladen werden.");
            return false;
        }
        // A fresh uuid gives each object its own entry in Qt's connection registry. The name is
        // set before open can fail, so the destructor cleans up on each later failure.
        name = QUuid::createUuid().toString(QUuid::WithoutBraces);
        database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setNumericalPrecisionPolicy(QSql::HighPrecision);
        database.setDatabaseName(path);
        const QString busy = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(std::clamp<qint32>(settings.busyTimeout, 0, 30000));
        // Management connections are always writable. Read connections follow the label setting.
        const bool readOnly = !manage && settings.sqliteReadOnly;
        database.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;") + busy : busy);
        if (!database.open()) {
            error = tx("Die SQLite-Datei konnte nicht geöffnet werden. %1").arg(database.lastError().text());
            return false;
        }
        if (sqlite3* handle = sqliteConnection(database))
            sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, manage ? maxSqliteValueBytes : maxSqliteReadValueBytes);
        QSqlQuery query(database);
        // Switching the journal mode writes to the file, so it is skipped on read-only
        // connections.
        if (!readOnly && settings.sqliteWal && !query.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
            error = tx("SQLite-WAL konnte nicht aktiviert werden. %1")
                        .arg(databaseErrorText(query.lastError(), query.driver()));
            return false;
        }
        QStringList pragmas;
        // query_only blocks writes even on a file opened writable, for every connection not used
        // for management.
        if (!manage)
            pragmas.append(QStringLiteral("PRAGMA query_only = ON"));
        pragmas.append(QStringLiteral("PRAGMA trusted_schema = OFF"));
        pragmas.append(settings.foreignKeys ? QStringLiteral("PRAGMA foreign_keys = ON")
                                            : QStringLiteral("PRAGMA foreign_keys = OFF"));
        for (const QString& pragma : pragmas) {
            if (!query.exec(pragma)) {
                error = tx("Der Lesezugriff auf SQLite konnte nicht eingerichtet werden. %1")
                            .arg(databaseErrorText(query.lastError(), query.driver()));
                return false;
            }
        }
        return true;
    }

    // Table management is available only for SQLite files, so other drivers stop here.
    if (manage) {
        error = tx("Die Tabellenverwaltung setzt eine SQLite-Datei voraus.");
        return false;
    }
    // fileName carries the server database name, or the DSN for ODBC.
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
    // A port below 1 counts as unset; for example, 0 falls back to the driver's default port.
    const int port = settings.port >= 1 ? settings.port : driver->defaultPort;
    // An empty password in the settings falls back to the remembered one.
    const QString password = settings.password.isEmpty() ? rememberedDatabasePassword(settings)
                                                         : settings.password;

    // ODBC: every attribute comes from us. Qt's own UID/PWD quoting is not
    // understood by the driver manager, so neither goes through Qt.
    QString odbcString;
    if (odbc) {
        // These checks run on the untrimmed values, so an attribute character anywhere is refused.
        if (addsOdbcAttributes(settings.fileName) || addsOdbcAttributes(settings.server)) {
            error = tx("Bitte den Namen einer eingerichteten ODBC-Datenquelle (DSN) eingeben.");
            return false;
        }
        if (addsOdbcAttributes(settings.user)) {
            error = tx("Der Benutzername darf keines der Zeichen = ; { } enthalten.");
            return false;
        }
        QString credentials;
        // The user name is written bare, since the check above excludes the characters that could
        // end it. The password is braced.
        if (!settings.user.isEmpty())
            credentials += QStringLiteral("UID=%1;").arg(settings.user);
        if (!password.isEmpty())
            credentials += QStringLiteral("PWD=%1;").arg(odbcBraced(password));
        const QString server = settings.server.trimmed();
        // A named driver kind with a server builds a DRIVER string. Generic ODBC, or no server,
        // uses the value as a DSN.
        if (!isKind(driver, "ODBC") && !server.isEmpty()) {
            const QString chosen = chooseOdbcDriver(driver, installedOdbcDrivers());
            if (chosen.isEmpty()) {
                error = tx("Für „%1“ ist kein ODBC-Treiber installiert.").arg(label);
                return false;
            }
            // The port is placed in each kind's own form: HOST=server:port, a DataDirectory of
            // \\server:port\name, or SERVER=server,port.
            const QString portText = QString::number(port);
            if (isKind(driver, "ASA")) {
                odbcString = QStringLiteral("DRIVER=%1;HOST=%2:%3;DBN=%4;")
                                 .arg(odbcBraced(chosen), server, portText, databaseName);
            } else if (isKind(driver, "ADS")) {
                odbcString = QStringLiteral("DRIVER=%1;DataDirectory=\\\\%2:%3\\%4;ServerTypes=2;")
                                 .arg(odbcBraced(chosen), server, portText, databaseName);
            } else {
                // Certificate trust comes from program settings and is no unless set.
                const bool trust = programSettings()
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
            // With no credentials, only the DSN name is passed.
            odbcString = databaseName;
        }
        // Qt reads any text holding ".dsn" as the path of a file data source,
        // which could name a driver library of its own.
        if (odbcString.contains(QLatin1String(".dsn"), Qt::CaseInsensitive)) {
            error = tx("Die ODBC-Verbindungsangaben dürfen „.dsn“ nicht enthalten.");
            return false;
        }
    }
    // ISC_DPB_LC_CTYPE below takes the charset in connect options, where ; and = separate options,
    // so such a charset is refused.
    if (plugin == QLatin1String("QIBASE")
        && (settings.charset.contains(u';') || settings.charset.contains(u'='))) {
        error = tx("Der Zeichensatz „%1“ ist ungültig.").arg(settings.charset);
        return false;
    }

    // name is set before isValid is checked, so an invalid connection is still removed by the
    // destructor.
    name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    database = QSqlDatabase::addDatabase(plugin, name);
    if (!database.isValid()) {
        error = tx("Das Qt-SQL-Plugin %1 konnte nicht geladen werden. Prüfe die Clientbibliotheken.")
                    .arg(plugin);
        return false;
    }
    // Exact numerics as the server writes them: a double would drop the
    // scale (1.00 read as 1) and digits beyond its precision.
    database.setNumericalPrecisionPolicy(QSql::HighPrecision);
    database.setDatabaseName(odbc ? odbcString : databaseName);
    if (!odbc) {
        // An empty server connects to localhost.
        database.setHostName(settings.server.isEmpty() ? QStringLiteral("localhost") : settings.server);
        database.setPort(port);
    }
    // Clamped to 1 to 300 seconds; for example, 0 becomes 1 and 600 becomes 300.
    const QString timeout = QString::number(std::clamp<qint32>(settings.loginTimeout, 1, 300));
    if (odbc || plugin == QLatin1String("QDB2")) {
        // ODBC and QDB2 take SQL_ATTR options, including a read-only access mode for the whole
        // connection.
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

    // For ODBC the credentials are already in the connection string, so none go through Qt. Other
    // plugins get user and password here.
    const bool opened = odbc ? database.open() : database.open(settings.user, password);
    if (!opened) {
        // The driver's text may quote the connection settings, so it goes through the masking in
        // databaseLoginError.
        error = databaseLoginError(database.lastError().text(), password);
        return false;
    }

    // Asked before the read-only transaction begins: a server without the
    // type would end that transaction with the failure.
    if (plugin == QLatin1String("QPSQL"))
        moneyDecimals = postgresMoneyDecimals(database);

    // Only these three plugins get a read-only statement here.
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
            // SET LOCAL lasts only for the transaction BEGIN READ ONLY just started. The limit is
            // in milliseconds, and the result is not checked.
            query.exec(QStringLiteral("SET LOCAL statement_timeout = %1").arg(maxStatementSeconds * 1000));
        } else if (plugin == QLatin1String("QMYSQL")
                   && !query.exec(QStringLiteral("SET SESSION max_statement_time = %1").arg(maxStatementSeconds))) {
            // max_statement_time in seconds is tried first; when it fails, max_execution_time in
            // milliseconds is tried. A failure here is ignored, and the connection still opens.
            query.exec(QStringLiteral("SET SESSION max_execution_time = %1").arg(maxStatementSeconds * 1000));
        }
    }
    return true;
}

} // namespace marvolect
