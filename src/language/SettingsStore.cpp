#include "language/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marvolect {

namespace {

const QString kOrganisation = QStringLiteral("MarvolectVyx");
const QString kApplication = QStringLiteral("MarvolectVyx-Qt");

// Takes group and other rights from what the descriptor names, when it is
// the user's own folder or file.
void narrow(int fd, bool folder)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid())
        return;
    if ((folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) || (info.st_mode & 077) == 0)
        return;
    ::fchmod(fd, info.st_mode & 07700);
}

void protect(const QString& fileName)
{
    const QFileInfo file(fileName);
    const QString folder = file.absolutePath();
    // The folders above (the user's configuration folder) are made as usual.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    const QByteArray folderName = QFile::encodeName(folder);
    if (::mkdir(folderName.constData(), 0700) != 0 && errno != EEXIST)
        return;
    const int dir = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return;
    narrow(dir, true);
    ::close(dir);
    // The file is made empty when missing: the settings class keeps the
    // rights of a file it replaces.
    const int fd = ::open(QFile::encodeName(file.absoluteFilePath()).constData(),
                          O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    narrow(fd, false);
    ::close(fd);
}

} // namespace

QSettings programSettings(QSettings::Format format)
{
    protect(QSettings(format, QSettings::UserScope, kOrganisation, kApplication).fileName());
    return QSettings(format, QSettings::UserScope, kOrganisation, kApplication);
}

} // namespace marvolect
