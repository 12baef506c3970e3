#pragma once
// Module-internal: what the files of the label database module share, the
// kind table's lookups and the statement time limit.

#include "values/LabelDatabase.h"

struct sqlite3;
class QSqlDriver;
class QSqlError;
class QSqlQuery;

namespace marvolect {

// Whether the kind is the one stored under key.
bool isKind(const DatabaseDriver* driver, const char* key);
// The SQLite kind, which an empty driver text also names.
const DatabaseDriver* sqliteDatabaseKind();

// One statement of a read may run this long; a query from a label or a
// view in a database could otherwise compute forever.
inline constexpr int maxStatementSeconds = 120;

// SQLite makes no string or BLOB larger than this on the program's
// connections that change a file (a script may insert pictures), ...
inline constexpr int maxSqliteValueBytes = 128 * 1024 * 1024;
// ... and none larger than this on those that read: a cell is refused
// before its bytes are read, and one that is read, with SQLite's bytes, the
// value and the texts a label makes of it, stays well under 100 MB.
inline constexpr int maxSqliteReadValueBytes = 12 * 1024 * 1024;

// A floating-point number as rows hold it: the plain decimal of the shortest
// digits that read back as the same number ("100000", "0.00001", "12"),
// never an exponent. Infinite values and NaN as the database's client names
// them: "Inf" in SQLite, "Infinity" on the servers.
QString plainFloatText(double value, bool sqlite);
QString plainFloatText(float value, bool sqlite);

// The refusal of a value beyond maxSqliteReadValueBytes, in the size SQLite
// stores (length(CAST(value AS BLOB))).
QString valueTooLargeMessage();
// The message for a query whose last step failed: one value too large,
// else `sentence` with the driver's text.
QString queryFailure(const QSqlQuery& query, const QString& sentence);

// SQLite's own words for a damaged file, a file that is no database and a
// full disk tell users little: those failures (by SQLite result code) in
// theirs, naming the connection's file; empty for every other code.
QString sqliteFailureWords(int code, sqlite3* handle);
// The driver's error text, or for those SQLite failures the user's words.
QString databaseErrorText(const QSqlError& error, const QSqlDriver* driver);
// The same for the connection's last failure, with Qt's SQLite driver's
// sentence (`driverText`, such as "Unable to fetch row") where Qt would
// name one.
QString sqliteErrorText(sqlite3* handle, const char* driverText);

} // namespace marvolect
