#pragma once
// Module-internal: what the files of the label database module share, the
// kind table's lookups and the statement time limit.

#include "values/LabelDatabase.h"

namespace marvolect {

// Whether the kind is the one stored under key.
bool isKind(const DatabaseDriver* driver, const char* key);
// The SQLite kind, which an empty driver text also names.
const DatabaseDriver* sqliteDatabaseKind();

// One statement of a read may run this long; a query from a label or a
// view in a database could otherwise compute forever.
inline constexpr int maxStatementSeconds = 120;

} // namespace marvolect
