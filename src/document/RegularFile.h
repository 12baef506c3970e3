#pragma once
// Bounded reads of files whose paths come from outside (label files, linked
// labels, database and variable files): only regular files are read, a FIFO
// or device never blocks, and never more than the limit plus one byte is
// taken, so a file that grows while it is read is still refused.

#include <QByteArray>
#include <QString>

namespace marvolect {

enum class RegularFileRead {
    Ok,
    OpenFailed, // the system's errno is in `openErrno`
    NotRegular, // a folder, FIFO, device or socket
    TooLarge,
    ReadFailed,
};

RegularFileRead readRegularFile(const QString& path, qint64 limit, QByteArray& bytes, int* openErrno = nullptr,
                                bool followLinks = true);
// The same for a file named by the file system's own bytes (names that are
// not valid UTF-8 have no QString).
RegularFileRead readRegularFileNamed(const QByteArray& nativePath, qint64 limit, QByteArray& bytes,
                                     int* openErrno = nullptr, bool followLinks = true);

} // namespace marvolect
