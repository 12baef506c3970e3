#include "PrintFolder_p.h"

#include "language/Translation.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marvolect {
namespace {

// The locked file of a running print, inside its folder. It gets this name
// only once it is locked, so a folder being set up is never taken for stale.
const QString kLockName = QStringLiteral("print.lock");
const QString kNewLockName = QStringLiteral("print.lock.new");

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
        if (fd < 0)
            continue; // not a print's folder, or one just being made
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
