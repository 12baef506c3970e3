#include "PrintFolder_p.h"

#include "language/Translation.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <ctime>
#include <unistd.h>

namespace marvolect {
namespace {

// The locked file of a running print, inside its folder. It gets this name
// only once it is locked, so a folder being set up is never taken for stale.
const QString kLockName = QStringLiteral("print.lock");
const QString kNewLockName = QStringLiteral("print.lock.new");

// A print makes its folder and locks it within microseconds; a folder left
// without its lock for this long belongs to a print killed while making it.
constexpr qint64 kUnfinishedFolderSeconds = 60;

// Whether `folder` (its lstat in `st`) was left half-made by a print killed
// between making the folder and locking it: no lock, or an unheld new one.
bool unfinishedPrintFolder(const QString& folder, const struct stat& st)
{
    if (::time(nullptr) - st.st_mtime < kUnfinishedFolderSeconds)
        return false;
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (names.isEmpty())
        return true;
    if (names != QStringList{kNewLockName})
        return false;
    const int fd = ::open(QFile::encodeName(folder + u'/' + kNewLockName).constData(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat lockStat{};
    const bool unheld = ::fstat(fd, &lockStat) == 0 && S_ISREG(lockStat.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return unheld;
}

// The template of a new folder, the stale ones removed first.
QString cleanedTemplate(const QString& parent, const QString& prefix)
{
    removeStalePrintFolders(parent, prefix);
    return QDir(parent).filePath(prefix + QStringLiteral("XXXXXX"));
}

} // namespace

void removeStalePrintFolders(const QString& parent, const QString& prefix)
{
    const QDir dir(parent);
    const QStringList names = dir.entryList({prefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks
                                                                 | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString folder = dir.filePath(name);
        const QByteArray lockPath = QFile::encodeName(folder + u'/' + kLockName);
        struct stat st{};
        if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)
            || st.st_uid != ::geteuid())
            continue;
        const int fd = ::open(lockPath.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            // Names made by mkdtemp only: a folder of the user's own that
            // happens to share the prefix is left alone.
            if (name.size() == prefix.size() + 6 && unfinishedPrintFolder(folder, st))
                QDir(folder).removeRecursively();
            continue; // else not a print's folder, or one just being made
        }
        // Held while removing: two prints that clean at once remove it once.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QDir(folder).removeRecursively();
        ::close(fd);
    }
}

PrintFolder::PrintFolder(const QString& parent, const QString& prefix)
    : m_dir(cleanedTemplate(parent, prefix))
{
    if (!m_dir.isValid()) {
        m_error = m_dir.errorString();
        return;
    }
    m_lock.setFileName(m_dir.filePath(kNewLockName));
    if (!m_lock.open(QIODevice::NewOnly | QIODevice::WriteOnly) || ::flock(m_lock.handle(), LOCK_EX | LOCK_NB) != 0
        || !QFile::rename(m_dir.filePath(kNewLockName), m_dir.filePath(kLockName))) {
        m_error = m_lock.errorString();
        return;
    }
    m_valid = true;
}

QString fileWriteError(const QString& path, const QString& systemReason)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    QString reason;
    if (file.isDir())
        reason = tx("Unter diesem Namen liegt ein Ordner.");
    else if (!folder.isDir())
        reason = tx("Der Ordner ist nicht vorhanden.");
    else if (!folder.isWritable() || (file.exists() && !file.isWritable()))
        reason = tx("Die Schreibberechtigung fehlt.");
    else
        reason = systemReason;
    return tx("Die Datei „%1“ kann nicht geschrieben werden. %2").arg(QDir::toNativeSeparators(path), reason).trimmed();
}

} // namespace marvolect
