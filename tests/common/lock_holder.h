#pragma once
// A second process that holds the lock of a global variable file: the test
// program started again with "--hold-lock PATH". A test's main answers that
// call with holdLockMain before anything else.

#include "values/GlobalVariables.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <cstdio>

namespace marvolect::testing {

// Another process of this test that holds the lock of `path` until killed.
class LockHolder
{
public:
    // `environment`: the holder's own (another runtime folder and home, as
    // of another login).
    bool start(const QString& path, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock"), path});
        if (!m_process.waitForStarted(30000))
            return false;
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return false;
        }
        return m_process.readLine().trimmed() == "locked";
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
    char buffer[16];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    return 0;
}

} // namespace marvolect::testing
