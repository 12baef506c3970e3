#include "document/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marvolect {

namespace {

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

RegularFileRead readRegularFile(const QString& path, qint64 limit, QByteArray& bytes, int* openErrno,
                                bool followLinks)
{
    return readRegularFileNamed(QFile::encodeName(path), limit, bytes, openErrno, followLinks);
}

RegularFileRead readRegularFileNamed(const QByteArray& native, qint64 limit, QByteArray& bytes, int* openErrno,
                                     bool followLinks)
{
    const auto openFailed = [openErrno](int code) {
        if (openErrno)
            *openErrno = code;
        return RegularFileRead::OpenFailed;
    };
    if (native.isEmpty() || native.contains('\0'))
        return openFailed(ENOENT);
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW);
    int raw;
    do {
        raw = ::open(native.constData(), flags);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0)
        return openFailed(errno);
    const Descriptor fd(raw);

    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return RegularFileRead::NotRegular;
    if (info.st_size < 0 || qint64(info.st_size) > limit)
        return RegularFileRead::TooLarge;

    const qint64 cap = limit + 1;
    // A file up to kExactBytes is allocated at its size: resize() would
    // round a fresh buffer up to the next power of two, and a print keeps
    // thousands of record pictures. A larger one is rounded up: that puts
    // it in a mapping of its own, which goes back to the system when freed
    // (the heap, where it would land otherwise, keeps what is freed), and
    // only the file's bytes of it are ever touched.
    constexpr qint64 kExactBytes = 16 * 1024 * 1024;
    const qsizetype wanted = qsizetype(qMin<qint64>(qint64(info.st_size) + 1, cap));
    QByteArray data;
    if (wanted <= kExactBytes)
        data = QByteArray(wanted, Qt::Uninitialized);
    else
        data.resize(wanted);
    qint64 total = 0;
    for (;;) {
        if (total == data.size()) {
            if (total >= cap)
                break;
            data.resize(qsizetype(qMin<qint64>(total + 65536, cap)));
        }
        const ssize_t got = ::read(fd.get(), data.data() + total, size_t(data.size() - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return RegularFileRead::ReadFailed;
        }
        if (got == 0)
            break;
        total += got;
    }
    if (total > limit)
        return RegularFileRead::TooLarge;
    data.truncate(qsizetype(total));
    bytes = std::move(data);
    return RegularFileRead::Ok;
}

} // namespace marvolect
