#pragma once
// Runs a helper program of a test fixture (server tools and the like), or
// waits for a started program and collects what it wrote.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace marvolect::testing {

// Runs a program to its end; false with its output in `error`.
inline bool runProgram(const QStringList& command, QString& error, int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(5000);
        error = command.join(u' ') + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

// How a program ended: its exit code (-1 when it did not end normally in
// time) and what it wrote.
struct ProgramRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

inline ProgramRun finishProgram(QProcess& process, int timeoutMs = 120000)
{
    ProgramRun result;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace marvolect::testing
