#include "values/SqliteLibrary_p.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>

#include <dlfcn.h>

namespace marvolect {

namespace {

// A symbol as the driver's plugin resolves it (its own, or one of the
// libraries it loaded), or null.
void* pluginSymbol(const QSqlDriver* driver, const char* name)
{
    Dl_info info{};
    if (!::dladdr(static_cast<const void*>(driver->metaObject()), &info) || !info.dli_fname)
        return nullptr;
    void* plugin = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!plugin)
        return nullptr;
    void* symbol = ::dlsym(plugin, name);
    ::dlclose(plugin);
    return symbol;
}

// Whether the driver's plugin resolves SQLite to the library linked here.
// Asked once: the plugin stays loaded for the rest of the process.
bool sharesOurLibrary(const QSqlDriver* driver)
{
    static const bool shared = pluginSymbol(driver, "sqlite3_libversion_number")
        == reinterpret_cast<void*>(&sqlite3_libversion_number);
    return shared;
}

// PostgreSQL's type of "timestamp with time zone" (pg_type.oid).
constexpr unsigned kTimestampWithZone = 1184;

using ColumnType = unsigned (*)(const void* result, int column);

// libpq's PQftype as the driver's plugin resolves it, or null; asked once.
ColumnType postgresColumnType(const QSqlDriver* driver)
{
    static const auto function = reinterpret_cast<ColumnType>(pluginSymbol(driver, "PQftype"));
    return function;
}

} // namespace

sqlite3* sqliteConnection(const QSqlDatabase& database)
{
    return database.isOpen() ? sqliteConnection(database.driver()) : nullptr;
}

sqlite3* sqliteConnection(const QSqlDriver* driver)
{
    if (!driver || !driver->isOpen())
        return nullptr;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    return connection && sharesOurLibrary(driver) ? connection : nullptr;
}

QList<bool> resultColumnsWithOffset(const QSqlQuery& query)
{
    QList<bool> offsets(query.record().count(), false);
    const QSqlDriver* driver = query.driver();
    const QSqlResult* result = query.result();
    if (!driver || !result || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return offsets;
    const QVariant handle = result->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_result*") != 0)
        return offsets;
    const void* pgResult = *static_cast<const void* const*>(handle.constData());
    const ColumnType columnType = postgresColumnType(driver);
    if (!pgResult || !columnType)
        return offsets;
    for (int i = 0; i < offsets.size(); ++i)
        offsets[i] = columnType(pgResult, i) == kTimestampWithZone;
    return offsets;
}

QStringList resultColumnNames(const QSqlQuery& query)
{
    const QSqlRecord record = query.record();
    sqlite3_stmt* statement = nullptr;
    const QSqlDriver* driver = query.driver();
    const QSqlResult* result = query.result();
    if (driver && result && driver->dbmsType() == QSqlDriver::SQLite) {
        const QVariant handle = result->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0 && sharesOurLibrary(driver))
            statement = *static_cast<sqlite3_stmt* const*>(handle.constData());
    }
    if (statement && sqlite3_column_count(statement) != record.count())
        statement = nullptr;
    QStringList names;
    for (int i = 0; i < record.count(); ++i) {
        const char* name = statement ? sqlite3_column_name(statement, i) : nullptr;
        names.append(name ? QString::fromUtf8(name) : record.fieldName(i));
    }
    return names;
}

} // namespace marvolect
