#pragma once
// Runs a helper program of a test fixture (server tools and the like).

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

} // namespace marvolect::testing
