/*
 * Keeps each different picture of a job once. entryOf looks for an existing entry first by the
 * address of the buffer a QByteArray shares, then by SHA-256 digest, and otherwise adds one: in
 * memory while the running total stays within the limit, else appended to an unnamed temporary
 * file. keep gives each label the shared in-memory copies and records which of its object indices
 * sit in the file. restore later reads those back by position into the prepared document. One
 * mutex guards the entries, maps and counters; the file reads and writes run outside it.
 */
#include "PrintPictures_p.h"

#include "Sha256_p.h"
#include "language/Translation.h"
#include "render/LabelRenderer.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace marvolect {
namespace {

// An unnamed file in the temporary folder: nothing stays behind, whatever
// ends the program. -1 with errno set when it cannot be made.
int unnamedTemporaryFile()
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    // On success, any other error, or EOPNOTSUPP/EISDIR from a file system or kernel without
    // O_TMPFILE, the fallback below is used only for the last two; errno is left as the failed
    // call set it.
    const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR))
        return fd;
    // A file system without unnamed files: named for a moment.
    QByteArray name = folder + "/.marvolect-bilder-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    // Unlinked at once: the open descriptor keeps the data, and the name is gone.
    if (named >= 0)
        ::unlink(name.constData());
    return named;
}

// Writes or reads all of `size` bytes at `offset`.
template <typename Byte, typename Transfer>
bool transferAll(Transfer transfer, Byte* data, qsizetype size, qint64 offset)
{
    for (qsizetype done = 0; done < size;) {
        const ssize_t moved = transfer(data + done, size_t(size - done), off_t(offset + done));
        // A transfer of 0 bytes counts as failure, so a full disk or a short file ends the loop
        // instead of spinning.
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            return false;
        done += moved;
    }
    return true;
}

} // namespace

PrintPictures::PrintPictures(qint64 inMemory) : m_inMemoryLimit(inMemory) {}

PrintPictures::~PrintPictures()
{
    if (m_file >= 0)
        ::close(m_file);
}

bool PrintPictures::entryOf(const QByteArray& bytes, qsizetype& entry, QString& error)
{
    {
        // Labels naming one file mostly share one buffer of it.
        const QMutexLocker lock(&m_mutex);
        // The key is only the buffer's start address, so the size check keeps a different array
        // that begins at the same address from matching.
        const auto held = m_inMemory.constFind(bytes.constData());
        if (held != m_inMemory.cend() && m_entries[*held].bytes.size() == bytes.size()) {
            entry = *held;
            return true;
        }
    }
    // Hashed before the lock is taken, so threads hash at once; the lock below then covers both
    // the lookup and the insert, so two threads with the same picture add it once.
    const QByteArray digest = Sha256::of(bytes);
    const QMutexLocker lock(&m_mutex);
    // An empty digest is neither looked up nor stored, so such a picture is always added as a new
    // entry.
    if (const auto known = m_byDigest.constFind(digest); !digest.isEmpty() && known != m_byDigest.cend()) {
        entry = *known;
        return true;
    }
    Entry added;
    added.size = bytes.size();
    // With a 64 MiB limit and 60 MiB held, a 5 MiB picture goes to the file, while a later 3 MiB
    // one still stays in memory.
    if (m_memory + bytes.size() <= m_inMemoryLimit) {
        added.bytes = bytes;
        m_memory += bytes.size();
    } else {
        if (m_file < 0)
            m_file = unnamedTemporaryFile();
        const auto write = [this](const char* data, size_t size, off_t offset) {
            return ::pwrite(m_file, data, size, offset);
        };
        // On failure nothing is added and m_fileSize stays; if the file could not be made, the
        // next call tries again.
        if (m_file < 0 || !transferAll(write, bytes.constData(), bytes.size(), m_fileSize)) {
            error = tx("Die Bilder des Druckauftrags konnten nicht zwischengespeichert werden: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // The file only grows at its end, so each entry's offset is the size before it.
        added.offset = m_fileSize;
        m_fileSize += bytes.size();
    }
    entry = qsizetype(m_entries.size());
    m_entries.push_back(added);
    if (!added.bytes.isEmpty())
        m_inMemory.insert(added.bytes.constData(), entry);
    if (!digest.isEmpty())
        m_byDigest.insert(digest, entry);
    return true;
}

bool PrintPictures::keep(LabelRenderer& label, const QList<EtkObject>& source, QString& error)
{
    const QList<std::pair<qsizetype, QByteArray>> own = label.takeOwnPictures(source);
    QList<std::pair<qsizetype, QByteArray>> held;
    QList<std::pair<qsizetype, qsizetype>> inFile;
    for (const auto& [index, bytes] : own) {
        qsizetype entry = -1;
        if (!entryOf(bytes, entry, error)) {
            // The label gets back all its own pictures, as it was before.
            label.putOwnPictures(own);
            return false;
        }
        const QMutexLocker lock(&m_mutex);
        const Entry& kept = m_entries[entry];
        // A negative offset marks an in-memory entry; the label then holds the shared buffer
        // rather than its own copy.
        if (kept.offset < 0)
            held.append({index, kept.bytes});
        else
            inFile.append({index, entry});
    }
    // Pictures that went to the file are not given back; the label lacks them until restore.
    label.putOwnPictures(held);
    if (!inFile.isEmpty()) {
        const QMutexLocker lock(&m_mutex);
        // A second keep for the same label replaces its earlier list.
        m_inFile.insert(&label, inFile);
    }
    return true;
}

bool PrintPictures::restore(const LabelRenderer& label, EtkDocument& document, QString& error) const
{
    QList<std::pair<qsizetype, Entry>> pictures;
    {
        const QMutexLocker lock(&m_mutex);
        // The entries are copied under the lock because m_entries may grow, and move, while other
        // threads add to it.
        for (const auto& [index, entry] : m_inFile.value(&label))
            pictures.append({index, m_entries[entry]});
    }
    // Read at their places, without a file position: the pages of several
    // threads read at once.
    const auto read = [this](char* data, size_t size, off_t offset) { return ::pread(m_file, data, size, offset); };
    for (const auto& [index, entry] : pictures) {
        QByteArray bytes(entry.size, Qt::Uninitialized);
        if (!transferAll(read, bytes.data(), entry.size, entry.offset)) {
            error = tx("Die zwischengespeicherten Bilder des Druckauftrags konnten nicht gelesen werden.");
            return false;
        }
        // An index beyond the document's objects is skipped.
        if (index < document.objects.size())
            document.objects[index].imageData = bytes;
    }
    return true;
}

} // namespace marvolect
