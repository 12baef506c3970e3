#pragma once
// Module-internal: the size limit of global variable files and the key of
// a file's lock.

#include "values/GlobalVariables.h"

namespace marvolect {

// Written files and read files are at most this large.
inline constexpr qint64 kGlobalVariableFileLimit = 1048576;

// The lock's key for a file within this process, the lower-case hex SHA-256
// of its lower-cased native absolute path; every spelling of the path shares it.
QString globalVariableLockKey(const QString& path);

// The file whose flock() is the lock of the variable file `path` across
// processes: ".MarvolectVyx-VAR-" followed by the lower-case hex SHA-256 of
// the variable's lower-cased file name (UTF-8) and ".lock", in the
// variable's own folder. So every process that can write the variable
// meets the same lock, whatever its user, login, runtime folder or the
// path under which it reaches the folder (a network share); the hash keeps
// the name short and ends it in ".lock", so variable listings ("*.VAR")
// never show it. The file holds nothing and is never deleted; it is made
// with the variable file's access, whatever the umask, and a holder makes
// it again when something else removes it.
QString globalVariableLockFile(const QString& path);

} // namespace marvolect
