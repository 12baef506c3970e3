#pragma once
// Label databases: the database kinds, one connection per operation, the
// passwords typed during this run, the label query and binding one record
// into a label.

#include "document/EtkDocument.h"

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

class QSqlQuery;

namespace marvolect {

// One row of a label query, by column name; an SQL NULL is a null QVariant.
// Numbers are numbers (decimals and floating-point numbers as
// DatabaseDecimal), dates and times the text the database shows for them,
// everything else as the driver gives it.
using DatabaseRow = QMap<QString, QVariant>;

// A decimal number as text: an exact decimal of a server database (numeric,
// decimal, and every number its driver hands over as text) with the digits
// and scale the database writes ("1.00"), or a floating-point number in the
// plain form of its shortest digits ("100000", "0.00001"). It converts to
// QString and double.
struct DatabaseDecimal
{
    QString text;
    bool operator==(const DatabaseDecimal&) const = default;
};

// A read never holds more rows than this.
constexpr qint64 maxDatabaseRows = 100000;
// The refusal of a result with more rows, which is refused as a whole.
QString tooManyDatabaseRowsMessage();

struct DatabaseDriver
{
    const char* key;    // stored in labels
    const char* label;  // display name (UTF-8)
    const char* plugin; // Qt SQL driver
    int defaultPort;
};

// The kind of a stored driver text (a key or a plugin name), or null.
const DatabaseDriver* databaseDriver(const QString& text);
QString canonicalDatabaseDriver(const QString& text);
bool isSqliteDatabaseDriver(const QString& text);
QVariantList labelDatabaseDrivers();

// Names of the installed ODBC drivers. The default asks unixODBC; tests
// install their own list. An empty function restores the default.
using OdbcDriverListProvider = std::function<QStringList()>;
void setOdbcDriverListProvider(OdbcDriverListProvider provider);
QStringList installedOdbcDrivers();

// SQLite file references (a path or a local "file:" URL).
QString localDatabasePath(const QString& reference);
QString databaseFile(const QString& reference, const QString& labelFilePath);
QString sqliteDatabasePath(const QString& reference, const QString& labelFilePath);
QString rebaseSqliteReference(const QString& reference, const QString& oldLabelPath,
                              const QString& newLabelPath);

// One named Qt SQL connection for one operation, removed on destruction.
// Every QSqlQuery on `database` must be gone before the destructor runs.
class DatabaseConnection
{
public:
    DatabaseConnection() = default;
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    // `manage` opens a SQLite file writable for table management; every
    // other connection only reads.
    bool open(const EtkDatabaseSettings& settings, const QString& labelFilePath, QString& error,
              bool manage = false);

    QString name;
    QSqlDatabase database;
    // PostgreSQL: the decimals the session writes money with.
    int moneyDecimals = 2;
};

// Passwords typed for server connections, kept in memory for this run only.
QStringList passwordKey(const EtkDatabaseSettings& settings);
void rememberDatabasePassword(const EtkDatabaseSettings& settings);
bool databasePasswordKnown(const EtkDatabaseSettings& settings);
QString rememberedDatabasePassword(const EtkDatabaseSettings& settings);

// The message of a failed login with the driver's text, which never shows
// the password.
QString databaseLoginError(const QString& driverText, const QString& password);

// Queries.
QString quoteIdentifier(const QString& name);
QString sqliteTableQuery(const QString& table);
QString labelDatabaseTableQuery(const QString& table, const QString& driver);
bool executeSql(QSqlQuery& query, const QString& sql, QString& error);
// Whether a label query of the given kind is one reading statement; empty
// error on success.
bool checkLabelQuery(const QString& query, const QString& driver, QString& error);

// Tables and views, sorted; `views` receives the names that are views.
bool readSqliteTableNames(const EtkDatabaseSettings& settings, const QString& labelFilePath,
                          QStringList& names, QString& error, QStringList* views = nullptr);
// At most `maxRows` rows (0 = all) after the first `skipRows`, which are
// stepped over without being read. With `fields`, a row holds only the
// columns named there (in any letter case, as sqliteField finds them), and
// a SQLite file is asked for no other; `columns` still names them all.
bool readSqliteRows(const EtkDatabaseSettings& settings, const QString& labelFilePath,
                    QList<DatabaseRow>& rows, QString& error, QStringList* columns = nullptr,
                    qint64 maxRows = 0, const std::function<bool()>& cancel = {}, qint64 skipRows = 0,
                    const QStringList* fields = nullptr);
// The same rows with the same limits, handed to `take` as they are read,
// `chunk` rows at a time (the last hand-over may hold fewer); rows already
// taken stay taken when a later row fails. `take` returning false stops
// reading without an error.
bool readSqliteRowChunks(const EtkDatabaseSettings& settings, const QString& labelFilePath, QString& error,
                         qint64 maxRows, const std::function<bool()>& cancel, qint64 skipRows, qsizetype chunk,
                         const std::function<bool(QList<DatabaseRow>&&)>& take, const QStringList* fields = nullptr);

bool sqliteField(const DatabaseRow& row, const QString& name, QVariant& value);
bool bindSqliteRow(EtkDocument& document, const DatabaseRow& row, QString& error);
// The text bindSqliteRow gives `object`: the row's field for a text or
// barcode filled from the database, the object's own text otherwise.
QString boundSqliteText(const EtkObject& object, const DatabaseRow& row);
// The columns a label takes from its record: the fields its texts and
// barcodes show and those its conditions and variable images look at.
QStringList labelRecordFields(const EtkDocument& document);
// One note for every field a text or barcode of `document` is bound to that
// none of `columns` names (in any letter case, as sqliteField finds it):
// such an object prints empty.
QStringList missingBoundFieldNotes(const EtkDocument& document, const QStringList& columns);

} // namespace marvolect

Q_DECLARE_METATYPE(marvolect::DatabaseDecimal)
