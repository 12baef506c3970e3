// Printer-driver output files: what the queue would send to its device,
// made by running each job segment through the queue's filter chain with
// cupsfilter instead of submitting it.

#include "PrintSpool_p.h"

#include "PdfPageJoin_p.h"
#include "PrintFolder_p.h"
#include "PrinterDriver_p.h"
#include "language/Translation.h"
#include "print/LabelPrintJob_p.h"
#include "print/LabelPrintRuns_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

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
// A filter run starts the whole filter chain anew, which costs about as
// much as a hundred label pages: runs on other cores take at least this many.
constexpr qint64 kMinFilterPages = 100;
constexpr qint64 kCopyChunk = 1 << 20;
// Options that arrange pages by their place in the whole job: a segment
// with one of them goes through the filters in one run.
const QStringList kPageArranging = {QStringLiteral("page-ranges"), QStringLiteral("page-set"),
                                    QStringLiteral("number-up"),   QStringLiteral("number-up-layout"),
                                    QStringLiteral("outputorder"), QStringLiteral("sides"),
                                    QStringLiteral("duplex"),      QStringLiteral("booklet"),
                                    QStringLiteral("even-duplex"), QStringLiteral("collate")};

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
        : SegmentFileSpool(folder), m_folder(folder), m_ppd(std::move(ppd)), m_output(std::move(output)),
          m_target(std::move(target)), m_control(control)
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
    // The filters take the segment in runs of pages on every core; the runs'
    // output follows in page order, the same bytes as one run makes.
    bool filter(QPrinter& printer, const QString& file, QString& error)
    {
        if (file.isEmpty() || !QFile::exists(file)) {
            error = tx("Der Druckauftrag konnte nicht gestartet werden.");
            return false;
        }
        if (cancelled(m_control, error))
            return false;
        QStringList arguments{QStringLiteral("-p"), m_ppd, QStringLiteral("-m"), QStringLiteral("printer/foo"),
                              QStringLiteral("-e")};
        bool splittable = true;
        for (const auto& [name, value] : segmentOptions(printer)) {
            arguments << QStringLiteral("-o") << QString::fromUtf8(name + '=' + optionValue(value));
            splittable = splittable && !kPageArranging.contains(QString::fromUtf8(name).toLower());
        }
        const qint64 pages = splittable ? segmentPages(file) : -1;
        const int runs = int(std::clamp<qint64>(pages / kMinFilterPages, 1, printThreadCount()));
        // Even run lengths keep sheets of two pages together.
        const qint64 length = (pages / runs + 1) & ~qint64(1);

        std::vector<std::unique_ptr<QProcess>> processes;
        const auto killAll = [&] {
            for (const auto& process : processes) {
                if (process->state() != QProcess::NotRunning)
                    ::kill(-pid_t(process->processId()), SIGKILL);
                process->waitForFinished(-1);
            }
        };
        for (int r = 0; r < runs; ++r) {
            QStringList runArguments = arguments;
            if (runs > 1) {
                const qint64 first = 1 + r * length;
                const qint64 last = r + 1 == runs ? pages : (r + 1) * length;
                runArguments << QStringLiteral("-o") << QStringLiteral("page-ranges=%1-%2").arg(first).arg(last);
            }
            runArguments << file;
            auto process = std::make_unique<QProcess>();
            // The first run writes straight into the output; the others
            // wait beside it until the runs before them are in.
            process->setStandardOutputFile(r == 0 ? m_output : runFile(r, "out"),
                                           r == 0 ? QIODevice::Append : QIODevice::Truncate);
            process->setStandardErrorFile(runFile(r, "err"));
            // Its own process group, so that a cancel reaches the filters it runs.
            process->setChildProcessModifier([] { ::setpgid(0, 0); });
            process->start(kCupsFilter, runArguments, QIODevice::ReadOnly);
            if (!process->waitForStarted()) {
                error = process->errorString();
                processes.push_back(std::move(process));
                killAll();
                return false;
            }
            processes.push_back(std::move(process));
        }
        for (;;) {
            bool running = false;
            for (const auto& process : processes) {
                if (process->state() != QProcess::NotRunning && !process->waitForFinished(kPollMs / runs))
                    running = running || process->state() != QProcess::NotRunning;
            }
            if (!running)
                break;
            if (cancelled(m_control, error)) {
                killAll();
                return false;
            }
        }
        QFile output(m_output);
        if (!output.open(QIODevice::WriteOnly | QIODevice::Append)) {
            error = fileWriteError(m_output, output.errorString());
            return false;
        }
        for (int r = 0; r < runs; ++r) {
            const QProcess& process = *processes[r];
            if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
                QFile errors(runFile(r, "err"));
                if (errors.open(QIODevice::ReadOnly) && errors.size() > 4 * kErrorTextLimit)
                    errors.seek(errors.size() - 4 * kErrorTextLimit);
                error = filterError(errors.isOpen() ? errors.readAll() : QByteArray());
                if (error.isEmpty())
                    error = tx("Die Druckerfilter von „%1“ sind mit Code %2 beendet worden.")
                                .arg(printer.printerName())
                                .arg(process.exitCode());
                return false;
            }
            if (r > 0 && !appendFile(runFile(r, "out"), output)) {
                error = fileWriteError(m_output, output.errorString());
                return false;
            }
        }
        for (int r = 0; r < runs; ++r) {
            QFile::remove(runFile(r, "out"));
            QFile::remove(runFile(r, "err"));
        }
        if (!output.flush()) {
            error = fileWriteError(m_output, output.errorString());
            return false;
        }
        return true;
    }

    QString runFile(int run, const char* kind) const
    {
        return QDir(m_folder).filePath(QStringLiteral("filter-%1.%2").arg(run).arg(QLatin1String(kind)));
    }

    // The pages of the segment file, -1 when unknown.
    static qint64 segmentPages(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
            return -1;
        uchar* bytes = file.map(0, file.size());
        if (!bytes)
            return -1;
        const qint64 pages = pdfPageCount(QByteArrayView(reinterpret_cast<const char*>(bytes), file.size()));
        file.unmap(bytes);
        return pages;
    }

    static bool appendFile(const QString& path, QFile& output)
    {
        QFile input(path);
        if (!input.open(QIODevice::ReadOnly))
            return false;
        while (!input.atEnd()) {
            const QByteArray bytes = input.read(kCopyChunk);
            if (bytes.isEmpty() || output.write(bytes) != bytes.size())
                return false;
        }
        return true;
    }

    QString m_folder;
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
