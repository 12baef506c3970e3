#include "values/GlobalVariables_p.h"
#include "document/RegularFile.h"

#include "language/Translation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marvolect {

namespace {

constexpr int kLockWaitMs = 3000;
constexpr int kLockPollMs = 20;

// An owned file descriptor.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

bool isDeviceDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c.unicode() > 0x7F && c.category() == QChar::Number_DecimalDigit)
        || c == u'\u00B9' || c == u'\u00B2' || c == u'\u00B3';
}

bool validVariableName(const QString& n)
{
    if (n.isEmpty() || n.size() > 120 || n.endsWith(u'.'))
        return false; // "." and ".." end with a dot too
    for (QChar c : n) {
        if (c.unicode() < 0x20 || QStringView(u"<>:\"/\\|?*").contains(c))
            return false;
    }
    const qsizetype dot = n.indexOf(u'.');
    const QString base = (dot < 0 ? n : n.left(dot)).toUpper();
    if (base == u"CON" || base == u"PRN" || base == u"AUX" || base == u"NUL")
        return false;
    if (base.size() == 4 && (base.startsWith(u"COM") || base.startsWith(u"LPT")) && isDeviceDigit(base.at(3)))
        return false;
    return true;
}

// Bytes 80..9F of Windows-1252; the five the code page leaves undefined map
// to the C1 control of the same value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decodeCp1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = quint8(bytes[i]);
        out[i] = QChar(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return out;
}

// UTF-16 with unpaired surrogates replaced by U+FFFD. An odd last byte is
// U+FFFD, or with `oddByteAsLatin1` the character of that byte's value.
QString decodeUtf16(QByteArrayView bytes, bool bigEndian, bool oddByteAsLatin1)
{
    const qsizetype units = bytes.size() / 2;
    QString out;
    out.reserve(units + 1);
    auto unitAt = [&](qsizetype i) {
        const auto a = quint8(bytes[2 * i]);
        const auto b = quint8(bytes[2 * i + 1]);
        return char16_t(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t u = unitAt(i);
        if (QChar::isHighSurrogate(u) && i + 1 < units && QChar::isLowSurrogate(unitAt(i + 1))) {
            out += QChar(u);
            out += QChar(unitAt(++i));
        } else if (QChar::isSurrogate(u)) {
            out += QChar::ReplacementCharacter;
        } else {
            out += QChar(u);
        }
    }
    if (bytes.size() % 2)
        out += oddByteAsLatin1 ? QChar(char16_t(quint8(bytes.back()))) : QChar(QChar::ReplacementCharacter);
    return out;
}

QString decodeVariableBytes(const QByteArray& bytes)
{
    QString value;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        value = QString::fromUtf8(QByteArrayView(bytes).mid(3));
    else if (bytes.startsWith("\xFF\xFE"))
        value = decodeUtf16(QByteArrayView(bytes).mid(2), false, false);
    else if (bytes.startsWith("\xFE\xFF"))
        value = decodeUtf16(QByteArrayView(bytes).mid(2), true, false);
    else if (bytes.size() >= 2 && bytes[1] == '\0')
        value = decodeUtf16(bytes, false, true);
    else
        value = decodeCp1252(bytes);
    const qsizetype nul = value.indexOf(QChar(u'\0'));
    if (nul >= 0)
        value.truncate(nul);
    return value;
}

// The access a new variable file gets: what its folder grants, read and
// write for whoever may change the folder (never execute), so that in a
// folder shared by all users the first writer's umask shuts nobody out. In
// a sticky folder others cannot replace our files: they may only read them.
mode_t variableFileMode(const QString& path)
{
    struct stat folder{};
    if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) != 0)
        return 0600;
    mode_t mode = (folder.st_mode & 0666) | 0600;
    if (folder.st_mode & S_ISVTX)
        mode &= ~mode_t(0022);
    return mode;
}

// `path` for use inside single quotes in a shell command.
QString shellQuotable(QString path)
{
    return path.replace(u'\'', QStringLiteral("'\\''"));
}

// Whose bits of `st` decide for this process: chmod's "u", "g" or "o".
QString accessClass(const struct stat& st)
{
    if (::geteuid() == st.st_uid)
        return QStringLiteral("u");
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(size_t(qMax(count, 0)));
    if (::getegid() == st.st_gid
        || (count > 0 && ::getgroups(count, groups.data()) == count
            && std::find(groups.begin(), groups.end(), st.st_gid) != groups.end()))
        return QStringLiteral("g");
    return QStringLiteral("o");
}

// Whether the permission bits deny this user `mode` on `path` (or on a
// folder on its way).
bool refused(const QString& path, int mode)
{
    return ::access(QFile::encodeName(path).constData(), mode) != 0 && errno == EACCES;
}

// How to mend the folders when they refuse `path` to this user: the first
// folder on its way he may not enter or, with `write` (a new file is made
// beside it), its folder he may not write. Empty when they let him through:
// then it is the file. A chmod on the file would mend nothing here.
QString folderMend(const QString& path, bool write)
{
    QString folder = QFileInfo(path).absolutePath();
    const bool enter = refused(folder, X_OK);
    if (!enter && !(write && refused(folder, W_OK)))
        return {};
    for (QString up = QFileInfo(folder).absolutePath(); enter && up != folder && refused(up, X_OK);
         up = QFileInfo(folder).absolutePath())
        folder = up;
    struct stat st{};
    const QString who = ::stat(QFile::encodeName(folder).constData(), &st) == 0 ? accessClass(st) : QStringLiteral("o");
    if (enter)
        return tx("Ein Ordner auf dem Weg zur Datei ist für diesen Benutzer gesperrt; sein Besitzer oder ein "
                  "Administrator kann ihn öffnen: chmod %1+x '%2'")
            .arg(who, shellQuotable(folder));
    return tx("Der Ordner der Datei ist für diesen Benutzer schreibgeschützt; sein Besitzer oder ein Administrator "
              "kann ihn freigeben: chmod %1+w '%2'")
        .arg(who, shellQuotable(folder));
}

// How to mend a file (a variable or its lock file) this user may not open:
// its folders first, else the file another user made with less access than
// its folder grants.
QString accessMend(const QString& path, bool write)
{
    const QString folder = folderMend(path, write);
    if (!folder.isEmpty())
        return folder;
    return tx("Die Datei ist für diesen Benutzer gesperrt; ihr Besitzer oder ein Administrator kann ihr die "
              "Rechte ihres Ordners geben: chmod %1 '%2'")
        .arg(QString::number(variableFileMode(path), 8), shellQuotable(path));
}

bool loadVariableFile(const QString& path, QString& value, QString& error)
{
    if (QFileInfo(path).isSymLink()) {
        error = tx("Die Variablendatei darf kein symbolischer Link sein. %1").arg(path);
        return false;
    }
    // No following of links swapped in meanwhile, and no waiting on a FIFO.
    QByteArray bytes;
    int openErrno = 0;
    switch (readRegularFile(path, kGlobalVariableFileLimit, bytes, &openErrno, false)) {
    case RegularFileRead::Ok:
        break;
    case RegularFileRead::OpenFailed:
        if (openErrno == ELOOP)
            error = tx("Die Variablendatei darf kein symbolischer Link sein. %1").arg(path);
        else
            error = tx("Variablendatei konnte nicht gelesen werden. %1 %2").arg(path, qt_error_string(openErrno));
        if (openErrno == EACCES)
            error += u' ' + accessMend(path, false);
        return false;
    default:
        error = tx("Variablendatei ist zu groß oder nicht lesbar. %1").arg(path);
        return false;
    }
    value = decodeVariableBytes(bytes);
    error.clear();
    return true;
}

// The locks this process holds, by key: which thread owns each, how often
// it took it, the descriptor whose flock() excludes other processes and the
// lock file it belongs to. `lost` is set when the lock file was taken away
// and another process holds the file now at its place.
struct HeldLock
{
    Qt::HANDLE owner = nullptr;
    int count = 0;
    int fd = -1;
    QString lockFile;
    bool lost = false;
};

// Never destroyed: the watcher thread may still run when the program ends.
struct LockTable
{
    QMutex mutex;
    QWaitCondition changed;
    QHash<QString, HeldLock> locks;
    bool watching = false;
};

LockTable& lockTable()
{
    static auto* table = new LockTable;
    return *table;
}

constexpr int kWatchMs = 10;

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `fd` is the file at `lockFile` now (not one removed meanwhile).
bool isAtPath(int fd, const QString& lockFile)
{
    struct stat held{};
    struct stat atPath{};
    return ::fstat(fd, &held) == 0 && ::lstat(QFile::encodeName(lockFile).constData(), &atPath) == 0
        && sameFile(held, atPath);
}

// Opens the lock file, made with `mode` where it is missing: the umask of
// whoever prints first must not shut the other users of the variable out.
// A file another user made and left read-only for us still locks: an
// flock() needs no write access. Fails with the reason on a link, FIFO,
// folder or a file we may not open.
UniqueFd openLockFile(const QString& lockFile, mode_t mode, QString& reason)
{
    const QByteArray name = QFile::encodeName(lockFile);
    constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK; // no links, no waiting on a FIFO
    UniqueFd fd;
    for (int attempt = 0; attempt < 3 && !fd.valid(); ++attempt) {
        fd = UniqueFd(::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | flags, mode));
        if (fd.valid()) {
            ::fchmod(fd.get(), mode);
            break;
        }
        if (errno != EEXIST)
            break;
        fd = UniqueFd(::open(name.constData(), O_RDWR | flags));
        if (!fd.valid() && errno == EACCES)
            fd = UniqueFd(::open(name.constData(), O_RDONLY | flags));
        if (!fd.valid() && errno != ENOENT) // ENOENT: removed meanwhile, made anew
            break;
    }
    if (!fd.valid()) {
        const int failed = errno;
        reason = failed == ELOOP ? tx("Die Sperrdatei ist ein symbolischer Link.") : qt_error_string(failed);
        // A missing lock file is the matter of its folder only.
        if (failed == EACCES) {
            const QString mend =
                QFileInfo::exists(lockFile) ? accessMend(lockFile, false) : folderMend(lockFile, true);
            if (!mend.isEmpty())
                reason += u' ' + mend;
        }
        return {};
    }
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = tx("Die Sperrdatei ist keine reguläre Datei.");
        return {};
    }
    return fd;
}

// Keeps a held lock at its path: clean-up tools and sync clients remove
// hidden files, and a process that then made the file anew would take the
// lock beside us. A removed or replaced file is taken again at once; when
// another process got it first, the lock is lost.
void keepLockFile(HeldLock& held)
{
    struct stat st{};
    if (held.lost || isAtPath(held.fd, held.lockFile) || ::fstat(held.fd, &st) != 0)
        return;
    QString reason;
    UniqueFd fd = openLockFile(held.lockFile, st.st_mode & 0666, reason);
    if (fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && isAtPath(fd.get(), held.lockFile)) {
        ::close(held.fd);
        held.fd = fd.release();
        return;
    }
    held.lost = true;
}

// Runs while this process holds locks.
void watchHeldLocks()
{
    LockTable& table = lockTable();
    QMutexLocker guard(&table.mutex);
    while (!table.locks.isEmpty()) {
        for (HeldLock& held : table.locks)
            keepLockFile(held);
        table.changed.wait(&table.mutex, kWatchMs);
    }
    table.watching = false;
}

enum class Attempt { Acquired, Busy, Stale, Failed };

// The file `fileName` in `folder`; where it does not exist, the one entry
// whose name equals it ignoring case. Labels and folders made on Windows
// spell names freely, and there the spellings meet in one file. With
// several such entries none is taken: reading then misses the variable.
QString caseInsensitiveMatch(const QString& folder, const QString& fileName)
{
    const QDir dir(folder);
    const QString exact = dir.absoluteFilePath(fileName);
    const QFileInfo info(exact);
    if (info.exists() || info.isSymLink())
        return exact;
    const QString folded = fileName.toCaseFolded();
    QString found;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.size() != fileName.size() || entry.toCaseFolded() != folded)
            continue;
        if (!found.isEmpty())
            return exact;
        found = entry;
    }
    return found.isEmpty() ? exact : dir.absoluteFilePath(found);
}

} // namespace

QString globalVariableLockKey(const QString& path)
{
    const QString hashInput = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toLower();
    return QString::fromLatin1(QCryptographicHash::hash(hashInput.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString globalVariableLockFile(const QString& path)
{
    const QFileInfo info(path);
    const QByteArray hash =
        QCryptographicHash::hash(info.fileName().toLower().toUtf8(), QCryptographicHash::Sha256).toHex();
    return info.absolutePath() + QStringLiteral("/.MarvolectVyx-VAR-") + QString::fromLatin1(hash)
        + QStringLiteral(".lock");
}

QString globalVariablePath(const QString& folder, const QString& name, QString& error)
{
    const QString n = name.trimmed();
    if (!validVariableName(n)) {
        error = tx("Ungültiger Name für eine globale Variable. %1").arg(name);
        return {};
    }
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        error = tx("Bitte einen vorhandenen VAR-Ordner auswählen.");
        return {};
    }
    const QString path = caseInsensitiveMatch(QDir(folder).absolutePath(), n + QStringLiteral(".VAR"));
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isFile())) {
        error = tx("Der Pfad verweist nicht auf eine reguläre Variablendatei. %1").arg(path);
        return {};
    }
    error.clear();
    return path;
}

QStringList globalVariableFileNames(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("*.VAR")},
                                                            QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                                                            QDir::Name | QDir::IgnoreCase);
    QStringList names;
    QSet<QString> taken;
    for (const QFileInfo& entry : entries) {
        const QString base = entry.completeBaseName();
        if (base != base.trimmed() || taken.contains(base.toCaseFolded()))
            continue;
        QString error;
        const QString path = globalVariablePath(folder, base, error);
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isFile())
            continue;
        names << base;
        taken.insert(base.toCaseFolded());
    }
    return names;
}

bool readGlobalVariable(const QString& folder, const QString& name, QString& value, QString& error)
{
    const QString path = globalVariablePath(folder, name, error);
    if (path.isEmpty())
        return false;
    return loadVariableFile(path, value, error);
}

bool writeGlobalVariable(const QString& folder, const QString& name, const QString& value, QString& error)
{
    const QString path = globalVariablePath(folder, name, error);
    if (path.isEmpty())
        return false;
    GlobalVariableLock lock(path);
    return lock.lock(error) && lock.write(value, error);
}

struct GlobalVariableLock::Private
{
    QString path;
    QString key; // set on the first attempt
    UniqueFd lockFile;
    bool locked = false;
    std::unique_ptr<QSaveFile> staged;

    QString lockFileName; // set on the first attempt
    QString lockFileError; // why the lock file could not be opened

    // Opens the lock file beside the variable, made with the variable's
    // access where it is missing (every user of the variable takes it).
    void openLockFile()
    {
        struct stat var{};
        const mode_t mode = ::stat(QFile::encodeName(path).constData(), &var) == 0 ? (var.st_mode & 0666) : 0666;
        lockFile = marvolect::openLockFile(lockFileName, mode, lockFileError);
        if (lockFile.valid())
            lockFileError.clear();
    }

    // One try without waiting: re-entry on the owning thread, else flock()
    // on a descriptor that is still the file at the path.
    Attempt tryAcquire()
    {
        LockTable& table = lockTable();
        QMutexLocker guard(&table.mutex);
        const Qt::HANDLE self = QThread::currentThreadId();
        const auto held = table.locks.find(key);
        if (held != table.locks.end()) {
            if (held->owner != self)
                return Attempt::Busy;
            ++held->count;
            return Attempt::Acquired;
        }
        if (!lockFile.valid())
            return Attempt::Failed;
        if (::flock(lockFile.get(), LOCK_EX | LOCK_NB) != 0)
            return (errno == EWOULDBLOCK || errno == EINTR) ? Attempt::Busy : Attempt::Failed;
        if (!isAtPath(lockFile.get(), lockFileName))
            return Attempt::Stale; // removed after we opened it: its holder is gone, a new file counts
        table.locks.insert(key, HeldLock{self, 1, lockFile.release(), lockFileName, false});
        if (!table.watching) {
            table.watching = true;
            std::thread(watchHeldLocks).detach();
        }
        return Attempt::Acquired;
    }

    void releaseHeld()
    {
        LockTable& table = lockTable();
        QMutexLocker guard(&table.mutex);
        const auto held = table.locks.find(key);
        if (held == table.locks.end() || --held->count > 0)
            return;
        ::close(held->fd); // ends the flock()
        table.locks.erase(held);
    }

    // False with the error when another process took the lock file over.
    bool stillHeld(QString& error) const
    {
        LockTable& table = lockTable();
        QMutexLocker guard(&table.mutex);
        const auto held = table.locks.find(key);
        if (held != table.locks.end()) {
            keepLockFile(*held);
            if (!held->lost)
                return true;
        }
        error = tx("Die Sperre der Variablendatei ging verloren: ihre Sperrdatei wurde entfernt und von einem anderen Vorgang neu angelegt. %1 %2")
                    .arg(path, lockFileName);
        return false;
    }
};

GlobalVariableLock::GlobalVariableLock(QString path) : d(std::make_unique<Private>())
{
    d->path = std::move(path);
}

GlobalVariableLock::~GlobalVariableLock()
{
    d->staged.reset(); // an uncommitted value goes with its temporary file
    if (d->locked)
        d->releaseHeld();
}

bool GlobalVariableLock::lock(QString& error)
{
    if (d->locked)
        return true;
    if (d->path.isEmpty()) {
        error = tx("Der Pfad zur Variablendatei fehlt.");
        return false;
    }
    if (d->key.isEmpty())
        d->key = globalVariableLockKey(d->path);
    if (d->lockFileName.isEmpty())
        d->lockFileName = globalVariableLockFile(d->path);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (!d->lockFile.valid())
            d->openLockFile(); // held by another thread of ours: the table decides
        const Attempt attempt = d->tryAcquire();
        if (attempt == Attempt::Acquired) {
            d->locked = true;
            d->lockFile.reset(); // a re-entry keeps the first descriptor only
            error.clear();
            return true;
        }
        d->lockFile.reset();
        const qint64 left = kLockWaitMs - waited.elapsed();
        if (attempt == Attempt::Stale && left > 0)
            continue;
        if (attempt == Attempt::Failed || left <= 0)
            break;
        QThread::msleep(qMin<qint64>(kLockPollMs, left));
    }
    if (!d->lockFileError.isEmpty())
        error = tx("Variablendatei konnte nicht gesperrt werden. %1 Sperrdatei %2: %3")
                    .arg(d->path, d->lockFileName, d->lockFileError);
    else
        error = tx("Variablendatei konnte nicht gesperrt werden. %1").arg(d->path);
    return false;
}

bool GlobalVariableLock::read(QString& value, QString& error) const
{
    if (!d->locked) {
        error = tx("Die Variablendatei ist noch nicht gesperrt.");
        return false;
    }
    return loadVariableFile(d->path, value, error);
}

bool GlobalVariableLock::write(const QString& value, QString& error)
{
    return stage(value, error) && commitStaged(error);
}

bool GlobalVariableLock::stage(const QString& value, QString& error)
{
    d->staged.reset();
    if (!d->locked) {
        error = tx("Die Variablendatei ist noch nicht gesperrt.");
        return false;
    }
    if (!d->stillHeld(error))
        return false;
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + value.toUtf8();
    if (value.contains(QChar(u'\0')) || bytes.size() > kGlobalVariableFileLimit || QFileInfo(d->path).isSymLink()) {
        error = tx("Der Inhalt oder Pfad der Variablendatei ist ungültig. %1").arg(d->path);
        return false;
    }
    // Flushed now, so that a full disk shows before anything depends on it.
    const bool made = !QFileInfo::exists(d->path);
    auto file = std::make_unique<QSaveFile>(d->path);
    if (!file->open(QIODevice::WriteOnly) || (made && ::fchmod(file->handle(), variableFileMode(d->path)) != 0)
        || file->write(bytes) != bytes.size() || !file->flush()) {
        error = tx("Variablendatei konnte nicht gespeichert werden. %1 %2").arg(d->path, file->errorString());
        // The new file beside it needs a folder we may write.
        const QString mend =
            !made && refused(d->path, R_OK | W_OK) ? accessMend(d->path, true) : folderMend(d->path, true);
        if (!mend.isEmpty())
            error += u' ' + mend;
        return false;
    }
    d->staged = std::move(file);
    error.clear();
    return true;
}

bool GlobalVariableLock::commitStaged(QString& error)
{
    const std::unique_ptr<QSaveFile> file = std::move(d->staged);
    if (!file) {
        error.clear();
        return true;
    }
    if (!d->locked || QFileInfo(d->path).isSymLink()) {
        error = tx("Der Inhalt oder Pfad der Variablendatei ist ungültig. %1").arg(d->path);
        return false;
    }
    if (!d->stillHeld(error))
        return false;
    if (!file->commit()) {
        error = tx("Variablendatei konnte nicht gespeichert werden. %1 %2").arg(d->path, file->errorString());
        return false;
    }
    error.clear();
    return true;
}

void GlobalVariableLock::dropStaged()
{
    d->staged.reset();
}

} // namespace marvolect
