// Database kinds: the table of kinds a label may name, their lookup by key
// or Qt plugin name, and the ODBC drivers installed on this machine.

#include "values/LabelDatabase_p.h"

#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace marvolect {

namespace {

// Each row holds a key, a label, a Qt plugin name and a default port. Several rows share a plugin
// (QIBASE twice, QODBC four times), and the plugin search returns the first match. So "QIBASE"
// resolves to FB, and "QODBC" needs its own case in databaseDriver.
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

// databaseDriver returns this same pointer for empty text, so isSqliteDatabaseDriver can compare
// pointers.
const DatabaseDriver* const sqliteDriver = &databaseDrivers[0];

QStringList unixOdbcDrivers()
{
    // SQLGetInstalledDrivers of unixODBC's installer library: the names
    // of the [sections] of odbcinst.ini, NUL-separated, ending in two NULs.
    using GetInstalledDrivers = int (*)(char*, unsigned short, unsigned short*);
    // With version number 2, QLibrary looks for the versioned odbcinst library. If it is missing,
    // resolve returns null and the list is empty.
    QLibrary library(QStringLiteral("odbcinst"), 2);
    auto get = reinterpret_cast<GetInstalledDrivers>(library.resolve("SQLGetInstalledDrivers"));
    if (!get)
        return {};
    // The length passed to the call is one less than the buffer, so the last byte always stays
    // NUL. 65534 also fits the unsigned short parameter.
    QByteArray buffer(65535, '\0');
    unsigned short used = 0;
    if (!get(buffer.data(), static_cast<unsigned short>(buffer.size() - 1), &used))
        return {};
    QStringList names;
    // `used` is capped at the buffer, so a larger reported count cannot read past it. The empty
    // parts from the double NUL and the zero padding are dropped.
    for (const QByteArray& part : buffer.left(std::min<int>(used, buffer.size() - 1)).split('\0')) {
        if (!part.isEmpty())
            names.append(QString::fromLocal8Bit(part));
    }
    return names;
}

// The mutex guards `provider` between setOdbcDriverListProvider and installedOdbcDrivers, which
// may run on different threads.
struct OdbcProviderSlot
{
    QMutex mutex;
    OdbcDriverListProvider provider;
};

OdbcProviderSlot& odbcProviderSlot()
{
    // A function-local static is built on first use with thread-safe initialisation. Both
    // functions therefore share one slot without a global constructor.
    static OdbcProviderSlot slot;
    return slot;
}

} // namespace

bool isKind(const DatabaseDriver* driver, const char* key)
{
    // A null driver gives false, so lookup results can be passed without a check.
    return driver && qstrcmp(driver->key, key) == 0;
}

const DatabaseDriver* sqliteDatabaseKind()
{
    return sqliteDriver;
}

// Resolution order: blank text gives SQLite, then a key match, then "QODBC" gives the ODBC row,
// then a plugin match. All matches ignore case, so " qpsql " finds PG. Unknown text gives nullptr.
const DatabaseDriver* databaseDriver(const QString& text)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return sqliteDriver;
    for (const DatabaseDriver& row : databaseDrivers) {
        if (name.compare(QLatin1String(row.key), Qt::CaseInsensitive) == 0)
            return &row;
    }
    // Without this step the plugin search would return MSSQL, the first QODBC row.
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
    // Unknown text comes back unchanged rather than empty.
    return driver ? QString::fromLatin1(driver->key) : text;
}

bool isSqliteDatabaseDriver(const QString& text)
{
    // Blank text counts as SQLite as well.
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
    // An empty provider makes installedOdbcDrivers use the odbcinst lookup again.
    slot.provider = std::move(provider);
}

QStringList installedOdbcDrivers()
{
    OdbcDriverListProvider provider;
    {
        OdbcProviderSlot& slot = odbcProviderSlot();
        QMutexLocker locker(&slot.mutex);
        // The provider is copied under the lock and called after it is released. A slow provider
        // therefore never blocks the setter, and a provider may call the setter itself without a
        // deadlock.
        provider = slot.provider;
    }
    return provider ? provider() : unixOdbcDrivers();
}

} // namespace marvolect
