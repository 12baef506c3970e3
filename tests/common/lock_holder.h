#pragma once
// A second process that holds the lock of a global variable file: the test
// program started again with "--hold-lock PATH". A test's main answers that
// call with holdLockMain before anything else. While it holds the lock it
// answers "write VALUE" lines with "ok" or the write's error, and "read"
// lines with "value VALUE" or the read's error.

#include "values/GlobalVariables.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <cstdio>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marvolect::testing {

// Another process of this test that holds the lock of `path` until killed.
class LockHolder
{
public:
    // `environment`: the holder's own (another runtime folder and home, as
    // of another login).
    // `uid` > 0: runs as that user and group with `mask` as its umask (the
    // test runs as root). The answer to the lock is in `answer()`.
    bool start(const QString& path, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
               uid_t uid = 0, mode_t mask = 022)
    {
        m_process.setProcessEnvironment(environment);
        if (uid > 0) {
            m_process.setChildProcessModifier([uid, mask] {
                ::umask(mask);
                if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
                    ::_exit(3);
            });
        }
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock"), path});
        if (!m_process.waitForStarted(30000))
            return false;
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return false;
        }
        m_answer = QString::fromUtf8(m_process.readLine().trimmed());
        return m_answer == u"locked";
    }
    QString answer() const { return m_answer; }
    // "ok" or the error of writing `value` through the held lock.
    QString write(const QString& value) { return ask("write " + value.toUtf8()); }
    // "value " and the value read through the held lock, or the read's error.
    QString read() { return ask("read"); }
    QString ask(const QByteArray& line)
    {
        m_process.write(line + '\n');
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return QStringLiteral("<no answer>");
        }
        return QString::fromUtf8(m_process.readLine().trimmed());
    }
    qint64 pid() const { return m_process.processId(); }
    // Lets the holder release the lock and end; its exit code.
    int finish()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(30000);
        return m_process.exitCode();
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
    ~LockHolder()
    {
        if (m_process.state() != QProcess::NotRunning)
            kill();
    }

private:
    QProcess m_process;
    QString m_answer;
};

// In the holder process: locks, says "locked" and waits for its end; -1
// when this is not the holder's call.
inline int holdLockMain(int argc, char** argv)
{
    if (argc != 3 || qstrcmp(argv[1], "--hold-lock") != 0)
        return -1;
    QCoreApplication app(argc, argv);
    GlobalVariableLock lock(QString::fromLocal8Bit(argv[2]));
    QString error;
    if (!lock.lock(error)) {
        std::fprintf(stdout, "%s\n", qPrintable(error));
        return 1;
    }
    std::fprintf(stdout, "locked\n");
    std::fflush(stdout);
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "read", 4) == 0) {
            QString value;
            std::fprintf(stdout, "%s\n", qPrintable(lock.read(value, error) ? QStringLiteral("value ") + value : error));
            std::fflush(stdout);
            continue;
        }
        if (std::strncmp(line, "write ", 6) != 0)
            continue;
        const QString value = QString::fromUtf8(line + 6).trimmed();
        std::fprintf(stdout, "%s\n", lock.write(value, error) ? "ok" : qPrintable(error));
        std::fflush(stdout);
    }
    return 0;
}

} // namespace marvolect::testing
