// Memory figures of a benchmark run (Linux, glibc): the peak resident set
// since the last reset, and the bytes the allocator hands out right now.
#pragma once

#include <QFile>

#include <cstdio>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace marvolect::bench {

// Peak resident memory of the process in bytes since the last reset.
inline double peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() * 1024;
    }
    return 0;
}

// Starts a new peak measurement (Linux 4.0 and later).
inline void resetPeakResident()
{
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0)
        return;
    if (::write(fd, "5", 1) != 1)
        std::fprintf(stderr, "the peak memory cannot be reset\n");
    ::close(fd);
}

// Bytes in use by the allocator: heap chunks and mapped blocks. Unlike the
// resident set this does not hide memory that a freed job left to the
// next one.
inline double allocatedBytes()
{
    const struct mallinfo2 info = ::mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

} // namespace marvolect::bench
