// Passwords typed for server connections, kept in memory for this run
// only, under the kind, database, server, port and user they were typed for.

#include "values/LabelDatabase.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace marvolect {

namespace {

struct PasswordTable
{
    QMutex mutex;
    // Keys are passwordKey's five strings, so two settings share a password only if they match in
    // every part. The mutex guards every access.
    QHash<QStringList, QString> passwords;
};

PasswordTable& passwordTable()
{
    static PasswordTable table;
    return table;
}

} // namespace

QStringList passwordKey(const EtkDatabaseSettings& settings)
{
    const DatabaseDriver* driver = databaseDriver(settings.driver);
    // The kind is made canonical, so "pg" and "QPSQL" share an entry. Unknown driver text is used
    // as typed, and the port becomes decimal text.
    return {driver ? QString::fromLatin1(driver->key) : settings.driver, settings.fileName,
            settings.server, QString::number(settings.port), settings.user};
}

void rememberDatabasePassword(const EtkDatabaseSettings& settings)
{
    // Empty passwords are never stored, so a blank entry cannot erase a remembered one. SQLite
    // needs no password.
    if (settings.password.isEmpty() || isSqliteDatabaseDriver(settings.driver))
        return;
    const QStringList key = passwordKey(settings);
    PasswordTable& table = passwordTable();
    QMutexLocker locker(&table.mutex);
    table.passwords.insert(key, settings.password);
}

bool databasePasswordKnown(const EtkDatabaseSettings& settings)
{
    // Answers true without a lookup when the settings already carry a password or the kind is
    // SQLite.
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
    // Returns an empty string when nothing was remembered under this key.
    return table.passwords.value(key);
}

} // namespace marvolect
