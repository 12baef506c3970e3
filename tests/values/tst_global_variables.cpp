// Global variable files: names, listing, the read forms, size limits, writing,
// and the lock across threads and processes.

#include "lock_holder.h"
#include "run_program.h"
#include "test_files.h"
#include "testmain.h"
#include "values/GlobalVariables_p.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <QDirIterator>

#include <csignal>
#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace marvolect;
using marvolect::testing::fileBytes;
using marvolect::testing::LockHolder;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The environment of another login of the user: its own runtime folder and
// home, as a cron job or a second desktop session has.
QProcessEnvironment otherLogin(const QString& root)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"runtime", "home"})
        QDir().mkpath(root + u'/' + QLatin1String(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    return environment;
}

// Whether process `pid` holds an flock() on the file now at `path`
// (/proc/locks: "1: FLOCK  ADVISORY  WRITE 4711 08:01:123456 0 EOF").
bool flockedBy(qint64 pid, const QString& path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray inode = ':' + QByteArray::number(quint64(st.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 5 && fields[1] == "FLOCK" && fields[4].toLongLong() == pid && fields[5].endsWith(inode))
            return true;
    }
    return false;
}

// Whether every thread of process `pid` has stopped (state T in /proc).
bool stoppedProcess(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& id : ids) {
        QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        // "tid (name) S …": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const qsizetype end = line.lastIndexOf(')');
        if (end < 0 || end + 2 >= line.size() || (line[end + 2] != 'T' && line[end + 2] != 't'))
            return false;
    }
    return !ids.isEmpty();
}

// A read-only folder: its variables read without a lock; a file whose lock
// file is there already fails only when it is saved. Its answers: whether
// "fixed" was read, its value, whether "fixed" and "ro" were written, with
// their errors.
QStringList writeIntoReadOnlyFolder(const QString& folder)
{
    QString error;
    QString value;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool read = readGlobalVariable(folder, "fixed", value, error);
    const bool lockedAnew = writeGlobalVariable(folder, "fixed", "8", error);
    const QString lockError = error;
    const bool written = writeGlobalVariable(folder, "ro", "new", error);
    const QString writeError = error;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringList{flag(read), value, flag(lockedAnew), lockError, flag(written), writeError};
}

// The test program's call that runs writeIntoReadOnlyFolder on its folder.
constexpr char kReadOnlyFolderCall[] = "--read-only-folder";

// In the child of writeIntoReadOnlyFolderUnprivileged: runs the work and
// writes its texts, each ended by a NUL; -1 when this is not that call.
int readOnlyFolderMain(int argc, char** argv)
{
    if (argc != 3 || qstrcmp(argv[1], kReadOnlyFolderCall) != 0)
        return -1;
    QCoreApplication app(argc, argv);
    QByteArray out;
    for (const QString& text : writeIntoReadOnlyFolder(QString::fromLocal8Bit(argv[2])))
        out += text.toUtf8() + '\0';
    return std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size()) ? 0 : 1;
}

// Runs writeIntoReadOnlyFolder on `folder` as a user whom permission bits
// stop. Root, as which CI runs, passes every one of them: there the test
// program is started anew as the "nobody" account (exec'd: a bare fork of
// this process could inherit a lock another thread holds at that moment),
// `folder` (and all below it) handed over to it for the while.
QStringList writeIntoReadOnlyFolderUnprivileged(const QString& folder, QString& failure)
{
    if (::geteuid() != 0)
        return writeIntoReadOnlyFolder(folder);
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) {
        failure = QStringLiteral("no account nobody");
        return {};
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    QStringList paths{folder};
    for (QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        paths.append(it.next());
    const auto handOver = [&paths](uid_t owner, gid_t group) {
        for (const QString& path : paths) {
            if (::lchown(QFile::encodeName(path).constData(), owner, group) != 0)
                return false;
        }
        return true;
    };
    if (!handOver(uid, gid)) {
        handOver(0, 0);
        failure = QStringLiteral("cannot hand over ") + folder;
        return {};
    }
    QProcess child;
    marvolect::testing::runAsUser(child, uid, gid);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kReadOnlyFolderCall), folder});
    const marvolect::testing::ProgramRun run = marvolect::testing::finishProgram(child, 60000);
    handOver(0, 0);
    if (run.exitCode != 0) {
        failure = QStringLiteral("the unprivileged child failed (%1, %2): %3")
                      .arg(run.exitCode)
                      .arg(child.errorString(), run.err);
        return {};
    }
    QStringList texts = run.out.split(QChar(0));
    texts.removeLast(); // after the last NUL
    return texts;
}

// The test program's call that reads a variable and writes "value VALUE"
// or the read's error.
constexpr char kReadCall[] = "--read-variable";

int readMain(int argc, char** argv)
{
    if (argc != 4 || qstrcmp(argv[1], kReadCall) != 0)
        return -1;
    QCoreApplication app(argc, argv);
    QString value;
    QString error;
    const QString answer = readGlobalVariable(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), value,
                                              error)
        ? QStringLiteral("value ") + value
        : error;
    std::fputs(answer.toUtf8().constData(), stdout);
    return 0;
}

// What `uid` (as its own group) gets reading the variable `name` of `folder`.
QString readAs(uid_t uid, const QString& folder, const QString& name)
{
    QProcess child;
    marvolect::testing::runAsUser(child, uid, uid);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kReadCall), folder, name});
    const marvolect::testing::ProgramRun run = marvolect::testing::finishProgram(child, 60000);
    return run.exitCode == 0 ? run.out : QStringLiteral("<child failed: %1>").arg(run.err);
}

} // namespace

class GlobalVariablesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString folder() const { return m_dir.path(); }

private slots:
    void init()
    {
        QDir dir(folder());
        for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file"); // empty: rejected
        QTest::newRow("trimmed") << QString(u" Zähler ") << QString(u"Zähler.VAR");
        QTest::newRow("plain") << QString(u"Zähler") << QString(u"Zähler.VAR");
        QTest::newRow("CONSOLE") << "CONSOLE" << "CONSOLE.VAR";
        QTest::newRow("COM10") << "COM10" << "COM10.VAR";
        QTest::newRow("LPT") << "LPT" << "LPT.VAR";
        QTest::newRow("a.b") << "a.b" << "a.b.VAR";
        QTest::newRow("COMx") << "COMx" << "COMx.VAR";
        QTest::newRow("120 characters") << QString(120, u'x') << QString(120, u'x') + ".VAR";
        for (const QString& bad : {QStringLiteral("con"), QStringLiteral("Con.txt"), QStringLiteral("COM1"),
                                   QStringLiteral("com0"), QString(u"LPT\u00B9"), QString(u"lpt\u0663"),
                                   QStringLiteral("prn"), QStringLiteral("aux.x.y"), QStringLiteral("NUL"),
                                   QStringLiteral("a."), QStringLiteral("."), QStringLiteral(".."),
                                   QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("a:b"),
                                   QStringLiteral("a*"), QStringLiteral("a?"), QStringLiteral("a|b"),
                                   QStringLiteral("<a>"), QStringLiteral("a\"b"), QStringLiteral("a\tb"),
                                   QStringLiteral(""), QStringLiteral("   "), QString(121, u'x')})
            QTest::newRow(qPrintable("bad " + bad)) << bad << QString();
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QString error = QStringLiteral("stale");
        const QString path = globalVariablePath(folder(), name, error);
        if (file.isEmpty()) {
            QVERIFY(path.isEmpty());
            QCOMPARE(error, "Ungültiger Name für eine globale Variable. " + name);
        } else {
            QCOMPARE(path, QDir(folder()).absoluteFilePath(file));
            QVERIFY(error.isEmpty());
        }
    }

    void pathErrors()
    {
        QString error;
        // The name is checked before the folder.
        QVERIFY(globalVariablePath(folder() + "/missing", "con", error).isEmpty());
        QCOMPARE(error, QStringLiteral("Ungültiger Name für eine globale Variable. con"));
        QVERIFY(globalVariablePath(folder() + "/missing", "x", error).isEmpty());
        QCOMPARE(error, QStringLiteral("Bitte einen vorhandenen VAR-Ordner auswählen."));
        QVERIFY(globalVariablePath(QString(), "x", error).isEmpty());
        QCOMPARE(error, QStringLiteral("Bitte einen vorhandenen VAR-Ordner auswählen."));
        writeBytes(folder() + "/file", "x");
        QVERIFY(globalVariablePath(folder() + "/file", "x", error).isEmpty());
        QCOMPARE(error, QStringLiteral("Bitte einen vorhandenen VAR-Ordner auswählen."));

        QVERIFY(QDir(folder()).mkdir("dir.VAR"));
        QVERIFY(globalVariablePath(folder(), "dir", error).isEmpty());
        QCOMPARE(error, "Der Pfad verweist nicht auf eine reguläre Variablendatei. " + folder() + "/dir.VAR");
        writeBytes(folder() + "/target", "secret");
        QVERIFY(QFile::link(folder() + "/target", folder() + "/link.VAR"));
        QVERIFY(globalVariablePath(folder(), "link", error).isEmpty());
        QCOMPARE(error, "Der Pfad verweist nicht auf eine reguläre Variablendatei. " + folder() + "/link.VAR");
        QVERIFY(QFile::link(folder() + "/nowhere", folder() + "/dangling.VAR"));
        QVERIFY(globalVariablePath(folder(), "dangling", error).isEmpty());
        QString value;
        QVERIFY(!readGlobalVariable(folder(), "link", value, error));
        QVERIFY(!writeGlobalVariable(folder(), "dangling", "x", error));
        QVERIFY(!QFile::exists(folder() + "/nowhere"));
        QCOMPARE(fileBytes(folder() + "/target"), QByteArray("secret"));
    }

    void listing()
    {
        QCOMPARE(globalVariableFileNames(QString()), QStringList());
        for (const char* name : {"Zaehler.VAR", "zaehler.VAR", " x.VAR", "A.B.VAR", "b.VAR", ".hidden.VAR",
                                 "con.VAR", "lower.var", "plain.txt", "target"})
            writeBytes(folder() + "/" + QString::fromLatin1(name), "1");
        QVERIFY(QDir(folder()).mkdir("dir.VAR"));
        QVERIFY(QFile::link(folder() + "/target", folder() + "/link.VAR"));
        QString error;
        QVERIFY(writeGlobalVariable(folder(), "b", "2", error)); // leaves its lock file beside it
        QVERIFY(QFile::exists(globalVariableLockFile(folder() + "/b.VAR")));
        const QStringList names = globalVariableFileNames(folder());
        QCOMPARE(names.size(), 5);
        // "lower.var" is the variable "lower", as on Windows.
        QCOMPARE(names.mid(0, 4), QStringList({".hidden", "A.B", "b", "lower"}));
        // One of the two spellings, never both.
        QVERIFY(names.at(4) == "Zaehler" || names.at(4) == "zaehler");
    }

    // A name spelt otherwise than its file finds the one file that matches
    // ignoring case; several such files leave the variable missing.
    void nameCase()
    {
        writeBytes(folder() + "/Menge.VAR", "12");
        QString value, error;
        QVERIFY(readGlobalVariable(folder(), "menge", value, error));
        QCOMPARE(value, QStringLiteral("12"));
        QCOMPARE(globalVariablePath(folder(), "MENGE", error), folder() + "/Menge.VAR");
        QVERIFY(writeGlobalVariable(folder(), "menge", "13", error));
        QCOMPARE(fileBytes(folder() + "/Menge.VAR"), QByteArray("\xEF\xBB\xBF" "13"));
        QVERIFY(!QFile::exists(folder() + "/menge.VAR"));
        QCOMPARE(globalVariableLockKey(globalVariablePath(folder(), "menge", error)),
                 globalVariableLockKey(folder() + "/Menge.VAR"));

        // The exact spelling wins over another one.
        writeBytes(folder() + "/menge.VAR", "7");
        QVERIFY(readGlobalVariable(folder(), "menge", value, error));
        QCOMPARE(value, QStringLiteral("7"));
        // Two candidates and no exact file: none is taken.
        QVERIFY(!readGlobalVariable(folder(), "MENGE", value, error));
        QVERIFY(error.startsWith(QStringLiteral("Variablendatei konnte nicht gelesen werden.")));
        QCOMPARE(globalVariablePath(folder(), "MENGE", error), folder() + "/MENGE.VAR");
    }

    void readForms_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("value");
        QTest::newRow("UTF-16LE marked") << QByteArray("\xFF\xFE\x41\x00", 4) << "A";
        QTest::newRow("UTF-16LE unmarked") << QByteArray("\x41\x00\x42\x00", 4) << "AB";
        QTest::newRow("UTF-16LE unmarked, odd byte") << QByteArray("\x41\x00\xE4", 3) << QString(u"A\u00E4");
        QTest::newRow("UTF-16BE marked") << QByteArray("\xFE\xFF\x00\x41\x20\xAC", 6) << QString(u"A\u20AC");
        QTest::newRow("UTF-16 lone surrogate") << QByteArray("\xFF\xFE\x00\xD8\x41\x00", 6) << QString(u"\uFFFDA");
        QTest::newRow("UTF-16 pair") << QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6) << QString(u"\U0001F600");
        QTest::newRow("UTF-16 marked, odd byte") << QByteArray("\xFF\xFE\x41\x00\x42", 5) << QString(u"A\uFFFD");
        QTest::newRow("Windows-1252") << QByteArray("AB") << "AB";
        QTest::newRow("euro") << QByteArray("\x80") << QString(u"€");
        QTest::newRow("undefined 81 and 9D") << QByteArray("\x81\x9D\x9F\xE4") << QString(u"\u0081\u009D\u0178\u00E4");
        QTest::newRow("UTF-8 cut at NUL") << QByteArray("\xEF\xBB\xBF\x78\x00\x79", 6) << "x";
        QTest::newRow("UTF-8 invalid") << QByteArray("\xEF\xBB\xBF\x61\xFF", 5) << QString(u"a\uFFFD");
        QTest::newRow("UTF-8 lines kept") << QByteArray("\xEF\xBB\xBF" "1\r\n2\n") << "1\r\n2\n";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("NUL first") << QByteArray("\x00\x41", 2) << "";
    }

    void readForms()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, value);
        writeBytes(folder() + "/v.VAR", bytes);
        QString read;
        QString error = QStringLiteral("stale");
        QVERIFY(readGlobalVariable(folder(), "v", read, error));
        QCOMPARE(read, value);
        QVERIFY(error.isEmpty());
    }

    void readFailures()
    {
        QString value = QStringLiteral("old");
        QString error;
        QVERIFY(!readGlobalVariable(folder(), "missing", value, error));
        QVERIFY2(error.startsWith("Variablendatei konnte nicht gelesen werden. " + folder() + "/missing.VAR "), qPrintable(error));
        QCOMPARE(value, QStringLiteral("old"));

        const QString big = folder() + "/big.VAR";
        writeBytes(big, QByteArray(kGlobalVariableFileLimit, 'a'));
        QVERIFY(readGlobalVariable(folder(), "big", value, error));
        QCOMPARE(value.size(), kGlobalVariableFileLimit);
        writeBytes(big, QByteArray(kGlobalVariableFileLimit + 1, 'a'));
        QVERIFY(!readGlobalVariable(folder(), "big", value, error));
        QCOMPARE(error, "Variablendatei ist zu groß oder nicht lesbar. " + big);

        // Under a lock the path is not checked beforehand: links and FIFOs.
        writeBytes(folder() + "/target", "secret");
        QVERIFY(QFile::link(folder() + "/target", folder() + "/link.VAR"));
        GlobalVariableLock linked(folder() + "/link.VAR");
        QVERIFY(linked.lock(error));
        QVERIFY(!linked.read(value, error));
        QCOMPARE(error, "Die Variablendatei darf kein symbolischer Link sein. " + folder() + "/link.VAR");
        QVERIFY(!linked.write("x", error));
        QCOMPARE(error, "Der Inhalt oder Pfad der Variablendatei ist ungültig. " + folder() + "/link.VAR");
        QCOMPARE(fileBytes(folder() + "/target"), QByteArray("secret"));

        const QString fifo = folder() + "/fifo.VAR";
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        GlobalVariableLock piped(fifo);
        QVERIFY(piped.lock(error));
        QVERIFY(!piped.read(value, error));
        QCOMPARE(error, "Variablendatei ist zu groß oder nicht lesbar. " + fifo);
    }

    void writing()
    {
        QString error = QStringLiteral("stale");
        QVERIFY(writeGlobalVariable(folder(), " Zähler ", QString(u"Wert €\n2"), error));
        QVERIFY(error.isEmpty());
        const QString path = QDir(folder()).absoluteFilePath(QString(u"Zähler.VAR"));
        QCOMPARE(fileBytes(path), QByteArray("\xEF\xBB\xBF") + QString(u"Wert €\n2").toUtf8());
        QString value;
        QVERIFY(readGlobalVariable(folder(), QString(u"Zähler"), value, error));
        QCOMPARE(value, QString(u"Wert €\n2"));
        QVERIFY(writeGlobalVariable(folder(), QString(u"Zähler"), QString(), error));
        QCOMPARE(fileBytes(path), QByteArray("\xEF\xBB\xBF"));

        // With the mark exactly 1 MiB is written; one byte more is refused
        // and the old value stays.
        const QString exact(kGlobalVariableFileLimit - 3, u'a');
        QVERIFY(writeGlobalVariable(folder(), "big", exact, error));
        QCOMPARE(QFileInfo(folder() + "/big.VAR").size(), kGlobalVariableFileLimit);
        QVERIFY(readGlobalVariable(folder(), "big", value, error));
        QCOMPARE(value, exact);
        QVERIFY(!writeGlobalVariable(folder(), "big", exact + u'b', error));
        QCOMPARE(error, "Der Inhalt oder Pfad der Variablendatei ist ungültig. " + folder() + "/big.VAR");
        QVERIFY(!writeGlobalVariable(folder(), "big", QString(kGlobalVariableFileLimit / 2, u'ä'), error));
        QCOMPARE(QFileInfo(folder() + "/big.VAR").size(), kGlobalVariableFileLimit);

        QVERIFY(!writeGlobalVariable(folder(), "nuls", QStringView(u"a\u0000b", 3).toString(), error));
        QCOMPARE(error, "Der Inhalt oder Pfad der Variablendatei ist ungültig. " + folder() + "/nuls.VAR");
        QVERIFY(!QFile::exists(folder() + "/nuls.VAR"));

        QVERIFY(!writeGlobalVariable(folder(), "con", "x", error));
        QCOMPARE(error, QStringLiteral("Ungültiger Name für eine globale Variable. con"));
    }

    void writeFailureKeepsOldFile()
    {
        QString error;
        // Without its folder a variable cannot even be locked.
        const QString gone = folder() + "/gone/x.VAR";
        GlobalVariableLock lock(gone);
        QVERIFY(!lock.lock(error));
        QCOMPARE(error, "Variablendatei konnte nicht gesperrt werden. " + gone + " Sperrdatei "
                            + globalVariableLockFile(gone) + ": No such file or directory");

        // A read-only folder: its variables read without a lock; a file
        // whose lock file is there already fails only when it is saved.
        writeBytes(folder() + "/fixed.VAR", "7");
        QVERIFY(writeGlobalVariable(folder(), "ro", "old", error));
        QString failure;
        const QStringList results = writeIntoReadOnlyFolderUnprivileged(folder(), failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(results.size(), 6);
        QCOMPARE(results.at(0), QStringLiteral("true"));
        QCOMPARE(results.at(1), QStringLiteral("7"));
        QCOMPARE(results.at(2), QStringLiteral("false"));
        QCOMPARE(results.at(3), "Variablendatei konnte nicht gesperrt werden. " + folder() + "/fixed.VAR Sperrdatei "
                                    + globalVariableLockFile(folder() + "/fixed.VAR") + ": Permission denied Der Ordner "
                                    "der Datei ist für diesen Benutzer schreibgeschützt; sein Besitzer oder ein "
                                    "Administrator kann ihn freigeben: chmod u+w '" + folder() + "'");
        QCOMPARE(results.at(4), QStringLiteral("false"));
        QVERIFY2(results.at(5).startsWith("Variablendatei konnte nicht gespeichert werden. " + folder() + "/ro.VAR "),
                 qPrintable(results.at(5)));
        QString value;
        QVERIFY(readGlobalVariable(folder(), "ro", value, error));
        QCOMPARE(value, QStringLiteral("old"));
    }

    // A value staged under the lock stands only once committed; dropped,
    // the file keeps its bytes, whatever form they have.
    void stagedWrites()
    {
        const QString path = folder() + "/s.VAR";
        const QByteArray utf16("\xFF\xFE" "4\0" "1\0", 6);
        writeBytes(path, utf16);
        QString error;
        QString value;
        {
            GlobalVariableLock lock(path);
            QVERIFY(!lock.stage("9", error));
            QCOMPARE(error, QStringLiteral("Die Variablendatei ist noch nicht gesperrt."));
            QVERIFY(lock.lock(error));
            QVERIFY(lock.stage("42", error));
            QVERIFY(lock.stage("43", error)); // replaces the first
            QCOMPARE(fileBytes(path), utf16);
            lock.dropStaged();
            QVERIFY(lock.commitStaged(error)); // nothing staged: nothing happens
            QCOMPARE(fileBytes(path), utf16);
            QVERIFY(lock.stage("44", error));
        } // the lock's end drops it as well
        QCOMPARE(fileBytes(path), utf16);
        QCOMPARE(QDir(folder()).entryList({"s.VAR*"}, QDir::Files | QDir::Hidden), QStringList{"s.VAR"});

        GlobalVariableLock lock(path);
        QVERIFY(lock.lock(error));
        QVERIFY(lock.stage("45", error));
        QVERIFY(lock.commitStaged(error));
        QVERIFY(lock.read(value, error));
        QCOMPARE(value, QStringLiteral("45"));
    }

    void lockStates()
    {
        QString error;
        QString value;
        GlobalVariableLock unlocked(folder() + "/a.VAR");
        QVERIFY(!unlocked.read(value, error));
        QCOMPARE(error, QStringLiteral("Die Variablendatei ist noch nicht gesperrt."));
        QVERIFY(!unlocked.write("x", error));
        QCOMPARE(error, QStringLiteral("Die Variablendatei ist noch nicht gesperrt."));
        QVERIFY(!QFile::exists(folder() + "/a.VAR"));

        GlobalVariableLock empty{QString()};
        QVERIFY(!empty.lock(error));
        QCOMPARE(error, QStringLiteral("Der Pfad zur Variablendatei fehlt."));

        GlobalVariableLock lock(folder() + "/a.VAR");
        QVERIFY(lock.lock(error));
        QVERIFY(lock.lock(error));
        QVERIFY(lock.write("1", error));
        QVERIFY(lock.read(value, error));
        QCOMPARE(value, QStringLiteral("1"));

        // The lock file lives beside the variable, hidden, named after the
        // file name in any letter case; a link in its place is not followed.
        const QString lockFile = globalVariableLockFile(folder() + "/a.VAR");
        QCOMPARE(QFileInfo(lockFile).absolutePath(), QFileInfo(folder()).absoluteFilePath());
        QCOMPARE(lockFile, globalVariableLockFile(folder() + "/A.var"));
        QVERIFY(QFileInfo(lockFile).fileName().startsWith(".MarvolectVyx-VAR-"));
        struct stat st{};
        QCOMPARE(::lstat(QFile::encodeName(lockFile).constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));

    }

    // A lock file that is no usable file is named in the refusal, with why;
    // a link in its place is not followed.
    void lockFileRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("link") << "link" << "Die Sperrdatei ist ein symbolischer Link.";
        QTest::newRow("fifo") << "fifo" << "Die Sperrdatei ist keine reguläre Datei.";
        QTest::newRow("folder") << "folder" << "Is a directory";
    }
    void lockFileRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString path = folder() + "/b.VAR";
        const QString lockFile = globalVariableLockFile(path);
        writeBytes(folder() + "/target", "keep");
        if (kind == u"link")
            QVERIFY(QFile::link(folder() + "/target", lockFile));
        else if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(lockFile).constData(), 0666), 0);
        else
            QVERIFY(QDir().mkdir(lockFile));
        GlobalVariableLock lock(path);
        QString error;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!lock.lock(error));
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(error, "Variablendatei konnte nicht gesperrt werden. " + path + " Sperrdatei " + lockFile + ": " + reason);
        QCOMPARE(fileBytes(folder() + "/target"), QByteArray("keep"));
    }

    // Users print from one shared folder whatever their umask: the lock
    // file gets the variable file's access, a new variable file the
    // folder's. A lock file or variable another user kept to himself is
    // refused with how to mend it; a folder we may not write is named.
    void usersOfASharedFolder()
    {
        const QString shared = folder() + "/shared";
        QVERIFY(QDir().mkdir(shared));
        QVERIFY(::chmod(QFile::encodeName(folder()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0777) == 0);
        const QString path = shared + "/Serie.VAR";
        writeBytes(path, "400000");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
        const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

        LockHolder first;
        QVERIFY2(first.start(path, environment, 65534, 077), qPrintable(first.answer()));
        QCOMPARE(first.write("400001"), QStringLiteral("ok"));
        QCOMPARE(first.finish(), 0);
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(globalVariableLockFile(path)).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0666));

        LockHolder second;
        QVERIFY2(second.start(path, environment, 65533, 022), qPrintable(second.answer()));
        QCOMPARE(second.write("400002"), QStringLiteral("ok"));
        QCOMPARE(second.finish(), 0);
        QCOMPARE(fileBytes(path), QByteArray("\xEF\xBB\xBF" "400002"));

        // Another user's private lock file.
        const QString privatePath = shared + "/Privat.VAR";
        const QString privateLock = globalVariableLockFile(privatePath);
        writeBytes(privateLock, "");
        QVERIFY(::chown(QFile::encodeName(privateLock).constData(), 65534, 65534) == 0);
        QVERIFY(::chmod(QFile::encodeName(privateLock).constData(), 0600) == 0);
        LockHolder refused;
        QVERIFY(!refused.start(privatePath, environment, 65533, 022));
        QCOMPARE(refused.answer(), "Variablendatei konnte nicht gesperrt werden. " + privatePath + " Sperrdatei "
                                       + privateLock + ": Permission denied Die Datei ist für diesen Benutzer "
                                       "gesperrt; ihr Besitzer oder ein Administrator kann ihr die Rechte ihres "
                                       "Ordners geben: chmod 666 '" + privateLock + "'");

        // A counter the first user makes, whose umask keeps everything
        // private: the second counts on from it.
        const QString counter = shared + "/Zaehler.VAR";
        LockHolder maker;
        QVERIFY2(maker.start(counter, environment, 65534, 077), qPrintable(maker.answer()));
        QCOMPARE(maker.write("1"), QStringLiteral("ok"));
        QCOMPARE(maker.finish(), 0);
        LockHolder next;
        QVERIFY2(next.start(counter, environment, 65533, 077), qPrintable(next.answer()));
        QCOMPARE(next.read(), QStringLiteral("value 1"));
        QCOMPARE(next.write("2"), QStringLiteral("ok"));
        QCOMPARE(next.finish(), 0);
        QCOMPARE(fileBytes(counter), QByteArray("\xEF\xBB\xBF" "2"));

        // A file made private before is refused with how to mend it.
        const QString old = shared + "/Alt's.VAR";
        writeBytes(old, "7");
        QVERIFY(::chown(QFile::encodeName(old).constData(), 65534, 65534) == 0);
        QVERIFY(::chmod(QFile::encodeName(old).constData(), 0600) == 0);
        const QString mend = " Die Datei ist für diesen Benutzer gesperrt; ihr Besitzer oder ein Administrator kann "
                             "ihr die Rechte ihres Ordners geben: chmod 666 '" + shared + "/Alt'\\''s.VAR'";
        LockHolder kept;
        QVERIFY2(kept.start(old, environment, 65533, 022), qPrintable(kept.answer()));
        QCOMPARE(kept.read(), "Variablendatei konnte nicht gelesen werden. " + old + " Permission denied" + mend);
        QCOMPARE(kept.write("8"), "Variablendatei konnte nicht gespeichert werden. " + old + " Existing file " + old
                                      + " is not writable" + mend);
        QCOMPARE(kept.finish(), 0);
        QCOMPARE(fileBytes(old), QByteArray("7"));

        // A folder the user may not write takes no new lock file, and no
        // variable: the file replacing it is new. The folder is to blame.
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0755) == 0);
        const QString folderMend = " Der Ordner der Datei ist für diesen Benutzer schreibgeschützt; sein Besitzer "
                                   "oder ein Administrator kann ihn freigeben: chmod o+w '" + shared + "'";
        const QString readOnly = shared + "/Neu.VAR";
        LockHolder noFolder;
        QVERIFY(!noFolder.start(readOnly, environment, 65533, 022));
        QCOMPARE(noFolder.answer(), "Variablendatei konnte nicht gesperrt werden. " + readOnly + " Sperrdatei "
                                        + globalVariableLockFile(readOnly) + ": Permission denied" + folderMend);
        const std::pair<QString, QString> saves[] = {{path, "Permission denied"},
                                                     {old, "Existing file " + old + " is not writable"}};
        for (const auto& [kept, reason] : saves) {
            LockHolder existing;
            QVERIFY2(existing.start(kept, environment, 65533, 022), qPrintable(existing.answer()));
            QCOMPARE(existing.write("9"), "Variablendatei konnte nicht gespeichert werden. " + kept + ' ' + reason
                                              + folderMend);
            QCOMPARE(existing.finish(), 0);
        }
    }

    // A folder the user may not enter refuses its files to him, whatever
    // their own access: the folder is named with how to open it to him, not
    // the file.
    void aFolderTheUserMayNotEnter_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("mend");
        QTest::newRow("another user's") << 0 << "o+x";
        QTest::newRow("his group's") << 65534 << "g+x";
    }
    void aFolderTheUserMayNotEnter()
    {
        QFETCH(int, group);
        QFETCH(QString, mend);
        QVERIFY(::chmod(QFile::encodeName(folder()).constData(), 0755) == 0);
        const QString closed = folder() + "/Max's";
        const QString inner = closed + "/alle";
        QVERIFY(QDir().mkpath(inner));
        QVERIFY(::chmod(QFile::encodeName(inner).constData(), 0777) == 0);
        writeBytes(closed + "/Serie.VAR", "5");
        writeBytes(inner + "/Serie.VAR", "6");
        for (const QString& path : {closed + "/Serie.VAR", inner + "/Serie.VAR"})
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
        QVERIFY(::chown(QFile::encodeName(closed).constData(), 0, gid_t(group)) == 0);
        QVERIFY(::chmod(QFile::encodeName(closed).constData(), 0700) == 0);
        const QString hint = " Ein Ordner auf dem Weg zur Datei ist für diesen Benutzer gesperrt; sein Besitzer oder "
                             "ein Administrator kann ihn öffnen: chmod " + mend + " '" + folder() + "/Max'\\''s'";

        QCOMPARE(readAs(65534, closed, "Serie"),
                 "Variablendatei konnte nicht gelesen werden. " + closed + "/Serie.VAR Permission denied" + hint);
        for (const QString& path : {closed + "/Serie.VAR", inner + "/Serie.VAR"}) {
            LockHolder holder;
            QVERIFY(!holder.start(path, QProcessEnvironment::systemEnvironment(), 65534));
            QCOMPARE(holder.answer(), "Variablendatei konnte nicht gesperrt werden. " + path + " Sperrdatei "
                                          + globalVariableLockFile(path) + ": Permission denied" + hint);
        }
    }

    // A new variable file takes the access its folder grants, whatever the
    // umask of whoever writes it first: read and write for those who may
    // change the folder, read only for others in a sticky folder. An
    // existing file keeps its access.
    void newFilesTakeTheFolderAccess_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("fileMode");
        QTest::newRow("shared, umask 077") << 0777 << 077 << 0666;
        QTest::newRow("shared, umask 022") << 0777 << 022 << 0666;
        QTest::newRow("private, umask 000") << 0700 << 0 << 0600;
        QTest::newRow("group reads") << 0750 << 077 << 0640;
        QTest::newRow("group writes") << 02775 << 077 << 0664;
        QTest::newRow("sticky") << 01777 << 0 << 0644;
    }
    void newFilesTakeTheFolderAccess()
    {
        QFETCH(int, folderMode);
        QFETCH(int, mask);
        QFETCH(int, fileMode);
        const QString shared = folder() + "/ordner";
        QVERIFY(QDir().mkdir(shared));
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), mode_t(folderMode)) == 0);
        const mode_t previous = ::umask(mode_t(mask));
        QString error;
        const bool written = writeGlobalVariable(shared, "Zaehler", "1", error);
        ::umask(previous);
        QVERIFY2(written, qPrintable(error));
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(shared + "/Zaehler.VAR").constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), fileMode);

        QVERIFY(::chmod(QFile::encodeName(shared + "/Zaehler.VAR").constData(), 0600) == 0);
        QVERIFY(writeGlobalVariable(shared, "Zaehler", "2", error));
        QCOMPARE(::stat(QFile::encodeName(shared + "/Zaehler.VAR").constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0600);
    }

    void lockKey()
    {
        const QString expected = QString::fromLatin1(
            QCryptographicHash::hash(QByteArray("/vars/zähler.var"), QCryptographicHash::Sha256).toHex());
        QCOMPARE(globalVariableLockKey(QString(u"/vars/Zähler.VAR")), expected);
        QCOMPARE(globalVariableLockKey(QString(u"/VARS/zähler.var")), expected);
        QCOMPARE(globalVariableLockKey(QStringLiteral("rel/x.VAR")),
                 globalVariableLockKey(QDir::current().absoluteFilePath(QStringLiteral("rel/X.var"))));
    }

    void lockAcrossThreads()
    {
        const QString path = folder() + "/t.VAR";
        QString error;
        auto first = std::make_unique<GlobalVariableLock>(path);
        QVERIFY(first->lock(error));
        // The same thread enters again at once, also by another spelling.
        {
            GlobalVariableLock again(folder() + "/T.var");
            QVERIFY(again.lock(error));
        }

        bool otherLocked = true;
        qint64 waited = 0;
        QString otherError;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            QElapsedTimer timer;
            timer.start();
            GlobalVariableLock other(path);
            otherLocked = other.lock(otherError);
            waited = timer.elapsed();
        }));
        thread->start();
        QVERIFY(thread->wait(30000));
        QVERIFY(!otherLocked);
        QCOMPARE(otherError, "Variablendatei konnte nicht gesperrt werden. " + path);
        QVERIFY2(waited >= 2900, qPrintable(QString::number(waited)));

        // The re-entered lock is gone; the first one still holds.
        std::unique_ptr<QThread> stillHeld(QThread::create([&] {
            GlobalVariableLock other(path);
            QElapsedTimer timer;
            timer.start();
            otherLocked = other.lock(otherError);
        }));
        first.reset();
        stillHeld->start();
        QVERIFY(stillHeld->wait(30000));
        QVERIFY(otherLocked);
        QVERIFY(QFile::exists(globalVariableLockFile(path)));
    }

    void lockAcrossProcesses()
    {
        const QString path = folder() + "/shared.VAR";
        QString error;
        QVERIFY(writeGlobalVariable(folder(), "shared", "1", error));
        // The holder is another login: its own runtime folder and home.
        LockHolder holder;
        QVERIFY(holder.start(path, otherLogin(folder() + "/other")));

        QElapsedTimer timer;
        timer.start();
        QVERIFY(!writeGlobalVariable(folder(), "shared", "2", error));
        const qint64 waited = timer.elapsed();
        QCOMPARE(error, "Variablendatei konnte nicht gesperrt werden. " + path);
        QVERIFY2(waited >= 2900, qPrintable(QString::number(waited)));
        QString value;
        QVERIFY(readGlobalVariable(folder(), "shared", value, error));
        QCOMPARE(value, QStringLiteral("1"));

        // A holder that dies without releasing frees the lock at once, not
        // after the 3 s a held lock is waited for (the write's own time,
        // syncing the file to disk on a busy machine, is not counted).
        holder.kill();
        {
            GlobalVariableLock ours(path);
            timer.restart();
            QVERIFY2(ours.lock(error), qPrintable(error));
            QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
        }
        QVERIFY(writeGlobalVariable(folder(), "shared", "2", error));
        QVERIFY(readGlobalVariable(folder(), "shared", value, error));
        QCOMPARE(value, QStringLiteral("2"));
    }

    // Clean-up tools and sync clients remove hidden files: a holder makes
    // its lock file again at once, so nobody else takes the lock meanwhile;
    // a holder that finds another process holding the new file has lost
    // the lock and writes nothing.
    void lockFileRemovedWhileHeld()
    {
        const QString path = folder() + "/Serie.VAR";
        const QString lockFile = globalVariableLockFile(path);
        QString error;
        QVERIFY(writeGlobalVariable(folder(), "Serie", "400000", error));
        LockHolder holder;
        QVERIFY(holder.start(path, otherLogin(folder() + "/other")));
        QVERIFY(QFile::remove(lockFile));
        QTRY_VERIFY_WITH_TIMEOUT(flockedBy(holder.pid(), lockFile), 30000);
        QVERIFY(!writeGlobalVariable(folder(), "Serie", "400500", error));
        QCOMPARE(error, "Variablendatei konnte nicht gesperrt werden. " + path);
        QCOMPARE(holder.write("403000"), QStringLiteral("ok"));

        // Removed while the holder cannot see it: the lock goes to us.
        QCOMPARE(::kill(pid_t(holder.pid()), SIGSTOP), 0);
        QTRY_VERIFY_WITH_TIMEOUT(stoppedProcess(holder.pid()), 30000);
        QVERIFY(QFile::remove(lockFile));
        {
            GlobalVariableLock ours(path);
            const bool locked = ours.lock(error);
            QCOMPARE(::kill(pid_t(holder.pid()), SIGCONT), 0);
            QVERIFY2(locked, qPrintable(error));
            QCOMPARE(holder.write("404000"), "Die Sperre der Variablendatei ging verloren: ihre Sperrdatei wurde entfernt "
                                             "und von einem anderen Vorgang neu angelegt. " + path + " " + lockFile);
        }
        QString value;
        QVERIFY(readGlobalVariable(folder(), "Serie", value, error));
        QCOMPARE(value, QStringLiteral("403000"));
    }
};

int main(int argc, char** argv)
{
    // The children of the tests: one takes a lock and holds it, the others
    // work as another user.
    if (const int held = marvolect::testing::holdLockMain(argc, argv); held >= 0)
        return held;
    if (const int done = readOnlyFolderMain(argc, argv); done >= 0)
        return done;
    if (const int done = readMain(argc, argv); done >= 0)
        return done;
    marvolect::testing::isolateEnvironment();
    QApplication app(argc, argv);
    GlobalVariablesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_global_variables.moc"
