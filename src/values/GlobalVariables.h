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

// The lock of one variable file across processes and threads. Taken, used
// and destroyed on one thread; recursive for that thread; held until the
// object is destroyed. A holder that dies frees the lock at once.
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
    bool write(const QString& value, QString& error) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace marvolect
