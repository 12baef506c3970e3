#pragma once
// Module-internal: the files of a print. The private folder of a running
// print (job segments, a
// queue's PPD, a driver output file before it is moved into place). While
// the print runs the folder holds a locked file, so that a later print can
// tell the folders of prints that were killed and remove them with their
// label data. And the messages of files a print cannot write.

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace marvolect {

// The segments of a print for a queue, in the temporary folder.
inline const QString kSpoolFolderPrefix = QStringLiteral("MarvolectVyx-Druck-");
// A driver output file in the making, hidden beside its target.
inline const QString kDriverFolderPrefix = QStringLiteral(".marvolect-druck-");

class PrintFolder
{
public:
    // Makes `prefix` + "XXXXXX" in `parent`, after removing the folders of
    // that pattern there that no running print holds.
    PrintFolder(const QString& parent, const QString& prefix);
    PrintFolder(const PrintFolder&) = delete;
    PrintFolder& operator=(const PrintFolder&) = delete;

    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QFile m_lock;         // released after the folder is gone
    QTemporaryDir m_dir;
    bool m_valid = false;
    QString m_error;
};

// Removes the folders `prefix`* in `parent` that belong to this user and
// whose lock no running print holds.
void removeStalePrintFolders(const QString& parent, const QString& prefix);

// A file of a print that cannot be written: the sentence names the file and
// says why in the program language where the cause is plain (no folder, a
// folder of that name, no permission), else with the system's text.
QString fileWriteError(const QString& path, const QString& systemReason);

} // namespace marvolect
