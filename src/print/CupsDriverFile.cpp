// Printer-driver output files: what the queue would send to its device,
// made by running each job segment through the queue's filter chain with
// cupsfilter instead of submitting it.

#include "PrintSpool_p.h"

#include "PrintFolder_p.h"
#include "PrinterDriver_p.h"
#include "language/Translation.h"
#include "print/LabelPrintJob_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace marvolect {
namespace {

// Not on a normal user's PATH.
const QString kCupsFilter = QStringLiteral("/usr/sbin/cupsfilter");
// The filters report progress on standard error by the line; only this
// much of it is kept for the error text.
constexpr qsizetype kErrorTextLimit = 4096;
constexpr int kPollMs = 100;

// cupsfilter reads "-o" values like a command line: quote what would split.
QByteArray optionValue(const QByteArray& value)
{
    QByteArray escaped;
    for (const char c : value) {
        if (c == '\\' || c == '"' || c == '\'' || c == ' ' || c == '\t')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The lines of a filter's standard error worth showing: its errors, else
// whatever is not a progress or debug message.
QString filterError(const QByteArray& output)
{
    static const QRegularExpression progress(QStringLiteral("^(DEBUG2?|INFO|PAGE|ATTR|STATE|PPD|WARNING):"));
    QStringList errors;
    QStringList rest;
    for (const QByteArray& raw : output.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("ERROR:")))
            errors.append(line.mid(6).trimmed());
        else if (!line.contains(QLatin1String("permissions OK")) && !progress.match(line).hasMatch())
            rest.append(line);
    }
    return (errors.isEmpty() ? rest : errors).join(u' ');
}

class DriverFileSpool final : public SegmentFileSpool
{
public:
    DriverFileSpool(const QString& folder, QString ppd, QString output, QString target,
                    const LabelPrintControl& control)
        : SegmentFileSpool(folder), m_ppd(std::move(ppd)), m_output(std::move(output)), m_target(std::move(target)),
          m_control(control)
    {
    }

    // The file stands under its name only once every segment is in it.
    bool deliversSegments() const override { return false; }

    bool deliver(QString& error) override
    {
        // Never replaces a file that appeared meanwhile.
        if (!QFile::rename(m_output, m_target)) {
            error = tx("Die Druckertreiberdatei konnte nicht am gewählten Ziel gespeichert werden.");
            if (QFileInfo::exists(m_target) || QFileInfo(m_target).isSymLink())
                error += u' ' + tx("„%1“ ist inzwischen vorhanden.").arg(QDir::toNativeSeparators(m_target));
            return false;
        }
        m_delivered = true;
        error.clear();
        return true;
    }

    void withdraw() override
    {
        if (std::exchange(m_delivered, false))
            QFile::remove(m_target);
    }

    bool submitSegment(QPrinter& printer, const QString& title, QString& error) override
    {
        Q_UNUSED(title);
        const QString file = takeFile(printer);
        const bool ok = filter(printer, file, error);
        QFile::remove(file);
        return ok;
    }

private:
    bool filter(QPrinter& printer, const QString& file, QString& error)
    {
        if (file.isEmpty() || !QFile::exists(file)) {
            error = tx("Der Druckauftrag konnte nicht gestartet werden.");
            return false;
        }
        if (cancelled(m_control, error))
            return false;
        QFile output(m_output);
        if (!output.open(QIODevice::WriteOnly | QIODevice::Append)) {
            error = fileWriteError(m_output, output.errorString());
            return false;
        }
        QStringList arguments{QStringLiteral("-p"), m_ppd, QStringLiteral("-m"), QStringLiteral("printer/foo"),
                              QStringLiteral("-e")};
        for (const auto& [name, value] : segmentOptions(printer))
            arguments << QStringLiteral("-o") << QString::fromUtf8(name + '=' + optionValue(value));
        arguments << file;

        QProcess process;
        // Its own process group, so that a cancel reaches the filters it runs.
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
        process.start(kCupsFilter, arguments, QIODevice::ReadOnly);
        if (!process.waitForStarted()) {
            error = process.errorString();
            return false;
        }
        QByteArray errors;
        bool written = true;
        auto drain = [&] {
            const QByteArray bytes = process.readAllStandardOutput();
            written = written && output.write(bytes) == bytes.size();
            errors += process.readAllStandardError();
            if (errors.size() > 4 * kErrorTextLimit)
                errors = errors.right(kErrorTextLimit);
        };
        while (!process.waitForFinished(kPollMs)) {
            drain();
            if (process.state() == QProcess::NotRunning)
                break;
            if (cancelled(m_control, error)) {
                ::kill(-pid_t(process.processId()), SIGKILL);
                process.waitForFinished(-1);
                return false;
            }
        }
        drain();
        if (!written || !output.flush()) {
            error = fileWriteError(m_output, output.errorString());
            return false;
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            error = filterError(errors);
            if (error.isEmpty())
                error = tx("Die Druckerfilter von „%1“ sind mit Code %2 beendet worden.")
                            .arg(printer.printerName())
                            .arg(process.exitCode());
            return false;
        }
        return true;
    }

    QString m_ppd;
    QString m_output;
    QString m_target;
    const LabelPrintControl& m_control;
    bool m_delivered = false;
};

} // namespace

std::unique_ptr<PrintSpool> makeDriverFileSpool(const QString& printer, const QString& folder,
                                                const QString& outputFile, const LabelPrintControl& control,
                                                QString& error)
{
    const QString ppd = QDir(folder).filePath(QStringLiteral("driver.ppd"));
    const QString collected = QDir(folder).filePath(QFileInfo(outputFile).fileName());
    QFile output(collected);
    if (!QFileInfo(kCupsFilter).isExecutable() || !savePrinterPpd(printer, ppd)) {
        error = tx("Für den Drucker „%1“ kann keine Druckertreiberdatei erzeugt werden.").arg(printer);
        return nullptr;
    }
    if (!output.open(QIODevice::NewOnly)) {
        error = fileWriteError(collected, output.errorString());
        return nullptr;
    }
    return std::make_unique<DriverFileSpool>(folder, ppd, collected, QFileInfo(outputFile).absoluteFilePath(),
                                             control);
}

} // namespace marvolect
