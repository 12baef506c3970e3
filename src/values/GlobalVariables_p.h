#pragma once
// Module-internal: the size limit of global variable files and the key of
// a file's lock.

#include "values/GlobalVariables.h"

namespace marvolect {

// Written files and read files are at most this large.
inline constexpr qint64 kGlobalVariableFileLimit = 1048576;

// The lock's key for a file, the lower-case hex SHA-256 of
// its lower-cased native absolute path; every spelling of the path shares it.
QString globalVariableLockKey(const QString& path);

} // namespace marvolect
