/*
 * Hands out the raw SQLite connection and statement behind Qt's QSQLITE driver only when the
 * driver's plugin resolves SQLite to the same library this module links. driverPluginSymbol finds
 * the plugin file from the driver's meta-object and asks it for a symbol. sharesOurLibrary
 * compares that symbol's address with our own, once per process. sqliteConnection and
 * resultColumnNames both depend on that check and fall back to null or to Qt's names.
 */
#include "values/SqliteLibrary_p.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>

#include <dlfcn.h>

namespace marvolect {

void* driverPluginSymbol(const QSqlDriver* driver, const char* name)
{
    Dl_info info{};
    // dladdr on the meta-object's address names the shared object that defines the driver class,
    // which is the plugin file.
    if (!::dladdr(static_cast<const void*>(driver->metaObject()), &info) || !info.dli_fname)
        return nullptr;
    // RTLD_NOLOAD only returns a handle to a file already loaded, so the dlclose below just drops
    // this extra reference.
    void* plugin = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!plugin)
        return nullptr;
    void* symbol = ::dlsym(plugin, name);
    ::dlclose(plugin);
    return symbol;
}

namespace {

// Whether the driver's plugin resolves SQLite to the library linked here.
// Asked once: the plugin stays loaded for the rest of the process.
bool sharesOurLibrary(const QSqlDriver* driver)
{
    // The addresses match only when both lookups land in one library; a plugin with its own SQLite
    // copy gives another address.
    static const bool shared = driverPluginSymbol(driver, "sqlite3_libversion_number")
        == reinterpret_cast<void*>(&sqlite3_libversion_number);
    return shared;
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
    // If the column counts differ, the indexes would not line up, so every name comes from Qt's
    // record instead.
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
