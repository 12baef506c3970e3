#pragma once
// Module-internal: the SQLite library behind Qt's QSQLITE driver, called
// directly where Qt offers no way (a progress handler that interrupts long
// statements) or costs too much (the bulk insert). The driver's handle is
// used only when its plugin runs on the very shared library this module is
// linked with; a Qt build with a copy of SQLite of its own gets no handle,
// and the callers go through Qt.

#include <sqlite3.h>

class QSqlDatabase;

namespace marvolect {

// The connection behind an open QSQLITE database, or null.
sqlite3* sqliteConnection(const QSqlDatabase& database);

} // namespace marvolect
