#pragma once
// Global variables: one NAME.VAR file per variable in a folder the user
// chooses, shared by labels and by running instances of the program, and
// the cross-process lock that guards a file while it is written.

#include <QString>
#include <QStringList>

#include <memory>

namespace marvolect {

// The absolute path of the variable's file (it need not exist), or empty
// with `error` set. The name is trimmed and checked before the folder.
QString globalVariablePath(const QString& folder, const QString& name, QString& error);

// The names of the variables present in the folder, each once (case-folded),
// in case-insensitive name order.
QStringList globalVariableFileNames(const QString& folder);

// Reads a variable without its lock (writes replace files as a whole).
bool readGlobalVariable(const QString& folder, const QString& name, QString& value, QString& error);

// Writes a variable, holding its lock for this one write.
bool writeGlobalVariable(const QString& folder, const QString& name, const QString& value, QString& error);

// The lock of one variable file across processes and threads: an flock() on
// a lock file beside the variable (see globalVariableLockFile), so processes
// of other logins, users or runtime folders are excluded too, plus a table
// of this process's locks for its threads. Taken, used and destroyed on one
// thread; recursive for that thread; held until the object is destroyed. A
// holder that dies frees the lock at once. A lock file removed while held
// is made and taken again at once; where another process took it first,
// the lock is lost and `stage`/`commitStaged` fail. Reading a variable needs
// no lock, so a read-only variable folder still reads.
class GlobalVariableLock
{
public:
    explicit GlobalVariableLock(QString path); // takes no system resource
    ~GlobalVariableLock();
    GlobalVariableLock(const GlobalVariableLock&) = delete;
    GlobalVariableLock& operator=(const GlobalVariableLock&) = delete;

    // Waits at most 3000 ms.
    bool lock(QString& error);
    bool read(QString& value, QString& error) const;
    // Replaces the file as a whole; the old file stays when this fails.
    bool write(const QString& value, QString& error);

    // The same write in two steps, for a value that may only stand once
    // something else succeeded (the pages that print it reached the
    // printer): `stage` writes it beside the file, `commitStaged` puts it in
    // place, `dropStaged` or the end of the lock forget it. A new `stage`
    // replaces a staged value; `commitStaged` without one does nothing.
    bool stage(const QString& value, QString& error);
    bool commitStaged(QString& error);
    void dropStaged();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace marvolect
