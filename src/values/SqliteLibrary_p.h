#pragma once
// Module-internal: the SQLite library behind Qt's QSQLITE driver, called
// directly where Qt offers no way (a progress handler that interrupts long
// statements) or costs too much (the bulk insert). The driver's handle is
// used only when its plugin runs on the very shared library this module is
// linked with; a Qt build with a copy of SQLite of its own gets no handle,
// and the callers go through Qt.

#include <sqlite3.h>

#include <QStringList>

class QSqlDatabase;
class QSqlDriver;
class QSqlQuery;

namespace marvolect {

// The connection behind an open QSQLITE database, or null.
sqlite3* sqliteConnection(const QSqlDatabase& database);
sqlite3* sqliteConnection(const QSqlDriver* driver);

// The column names of an executed query as the database gives them. Qt's
// SQLite driver drops every double quote from a name; SQLite's own names
// keep them. Other drivers' names come as Qt reports them.
QStringList resultColumnNames(const QSqlQuery& query);

// A symbol as the driver's plugin resolves it (its own, or one of the
// libraries it loaded, such as a server's client library), or null.
void* driverPluginSymbol(const QSqlDriver* driver, const char* name);

} // namespace marvolect
