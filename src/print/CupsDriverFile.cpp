// Printer-driver output files: what the queue would send to its device,
// made by running each job segment through the queue's filter chain (the
// filters cupsfilter finds, run as cupsd runs them) instead of submitting it.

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
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QUrl>

#include <cups/cups.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#include <fcntl.h>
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
constexpr int kListTimeoutMs = 60000;
constexpr qint64 kPpdLimit = 16 << 20;
const QString kFilterFolder = QStringLiteral("/usr/lib/cups/filter/");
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

// The content type a PPD's filter takes: the cheapest of its
// "*cupsFilter" and "*cupsFilter2" lines naming it (as cupsd picks the
// cheapest chain), PostScript when the PPD names no filter of that name.
QString ppdFilterInput(const QString& ppd, const QString& filter)
{
    QString type = QStringLiteral("application/vnd.cups-postscript");
    QFile file(ppd);
    if (!file.open(QIODevice::ReadOnly))
        return type;
    int cheapest = -1;
    static const QRegularExpression line(QStringLiteral("^\\*cupsFilter2?:\\s*\"([^\"]*)\""));
    for (const QByteArray& raw : file.read(kPpdLimit).split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromLatin1(raw));
        if (!match.hasMatch())
            continue;
        // "source cost program" or "source destination cost program"
        const QStringList fields = match.captured(1).split(u' ', Qt::SkipEmptyParts);
        if (fields.size() < 3 || QFileInfo(fields.last()).fileName() != filter)
            continue;
        const int cost = fields.at(fields.size() - 2).toInt();
        if (cheapest < 0 || cost < cheapest) {
            cheapest = cost;
            type = fields.first();
        }
    }
    return type;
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
        const QString file = takeFile(printer);
        const bool ok = filter(printer, title, file, error);
        QFile::remove(file);
        return ok;
    }

private:
    // The filters the queue runs on a PDF job, in order, and the content
    // type the last one takes; cupsfilter finds them as cupsd does.
    bool findFilters(const QString& file, QString& error)
    {
        if (!m_filters.isEmpty())
            return true;
        QProcess list;
        list.start(kCupsFilter, {QStringLiteral("--list-filters"), QStringLiteral("-p"), m_ppd, QStringLiteral("-m"),
                                 QStringLiteral("printer/foo"), QStringLiteral("-e"), file});
        if (!list.waitForFinished(kListTimeoutMs) || list.exitStatus() != QProcess::NormalExit
            || list.exitCode() != 0) {
            error = filterError(list.readAllStandardError().left(kErrorTextLimit));
            if (error.isEmpty())
                error = tx("Der Druckauftrag konnte nicht gestartet werden.");
            return false;
        }
        for (const QByteArray& line : list.readAllStandardOutput().left(kErrorTextLimit).split('\n')) {
            const QString name = QString::fromLocal8Bit(line.trimmed());
            if (!name.isEmpty())
                m_filters.append(QDir::isAbsolutePath(name) ? name : kFilterFolder + name);
        }
        if (m_filters.isEmpty()) {
            error = tx("Der Druckauftrag konnte nicht gestartet werden.");
            return false;
        }
        m_finalType = ppdFilterInput(m_ppd, QFileInfo(m_filters.last()).fileName());
        return true;
    }

    // What cupsd gives the filters of a job: its environment, with the
    // output file as the device, so that a driver that asks a USB printer
    // for its status does not wait for answers no file gives.
    QProcessEnvironment filterEnvironment(const QString& queue) const
    {
        const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
        QProcessEnvironment env;
        const auto keep = [&](const QString& name, const QString& fallback) {
            env.insert(name, own.value(name, fallback));
        };
        keep(QStringLiteral("CUPS_SERVERROOT"), QStringLiteral("/etc/cups"));
        keep(QStringLiteral("CUPS_DATADIR"), QStringLiteral("/usr/share/cups"));
        keep(QStringLiteral("CUPS_SERVERBIN"), QStringLiteral("/usr/lib/cups"));
        if (own.contains(QStringLiteral("CUPS_SERVER")))
            keep(QStringLiteral("CUPS_SERVER"), QString());
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/lib/cups/filter:/usr/bin:/usr/sbin:/bin:/usr/bin"));
        env.insert(QStringLiteral("HOME"), m_folder);
        env.insert(QStringLiteral("TMPDIR"), m_folder);
        env.insert(QStringLiteral("USER"), QString::fromUtf8(cupsUser()));
        env.insert(QStringLiteral("CHARSET"), QStringLiteral("utf-8"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("CUPS_MAX_MESSAGE"), QStringLiteral("2047"));
        env.insert(QStringLiteral("PPD"), m_ppd);
        env.insert(QStringLiteral("CONTENT_TYPE"), QStringLiteral("application/pdf"));
        env.insert(QStringLiteral("FINAL_CONTENT_TYPE"), m_finalType);
        env.insert(QStringLiteral("DEVICE_URI"), QUrl::fromLocalFile(m_target).toString(QUrl::FullyEncoded));
        env.insert(QStringLiteral("PRINTER"), queue);
        env.insert(QStringLiteral("PRINTER_INFO"), queue);
        env.insert(QStringLiteral("PRINTER_LOCATION"), QString());
        env.insert(QStringLiteral("PRINTER_STATE_REASONS"), QStringLiteral("none"));
        env.insert(QStringLiteral("CUPS_FILETYPE"), QStringLiteral("document"));
        return env;
    }

    // The filters take the segment in runs of pages on every core; the runs'
    // output follows in page order, the same bytes as one run makes.
    bool filter(QPrinter& printer, const QString& title, const QString& file, QString& error)
    {
        if (file.isEmpty() || !QFile::exists(file)) {
            error = tx("Der Druckauftrag konnte nicht gestartet werden.");
            return false;
        }
        if (cancelled(m_control, error) || !findFilters(file, error))
            return false;
        const auto options = jobOptions(printer);
        countOutput(file, options);
        QByteArray optionText;
        bool splittable = true;
        for (const auto& [name, value] : options) {
            optionText += (optionText.isEmpty() ? "" : " ") + name + '=' + optionValue(value);
            splittable = splittable && !kPageArranging.contains(QString::fromUtf8(name).toLower());
        }
        const qint64 pages = splittable ? filePages(file) : -1;
        const int runs = int(std::clamp<qint64>(pages / kMinFilterPages, 1, printThreadCount()));
        // Even run lengths keep sheets of two pages together.
        const qint64 length = (pages / runs + 1) & ~qint64(1);
        const QString queue = QString::fromUtf8(cupsQueueName(printer.printerName()));
        const QProcessEnvironment env = filterEnvironment(queue);

        // The filters of all runs; a run's last filter is its output.
        std::vector<std::unique_ptr<QProcess>> processes;
        std::vector<QProcess*> lasts;
        const auto killAll = [&] {
            for (const auto& process : processes) {
                if (process->state() != QProcess::NotRunning)
                    ::kill(-pid_t(process->processId()), SIGKILL);
                process->waitForFinished(-1);
            }
        };
        for (int r = 0; r < runs; ++r) {
            QByteArray runOptions = optionText;
            if (runs > 1) {
                const qint64 first = 1 + r * length;
                const qint64 last = r + 1 == runs ? pages : (r + 1) * length;
                runOptions += QStringLiteral(" page-ranges=%1-%2").arg(first).arg(last).toUtf8();
            }
            // As cupsd calls a filter: job id, user, title, copies, options, and the file for the first.
            const QStringList arguments{QStringLiteral("1"), QString::fromUtf8(cupsUser()), title,
                                        QStringLiteral("1"), QString::fromUtf8(runOptions)};
            QFile::remove(runFile(r, "err"));
            const qsizetype first = qsizetype(processes.size());
            for (qsizetype f = 0; f < m_filters.size(); ++f)
                processes.push_back(std::make_unique<QProcess>());
            for (qsizetype f = 0; f < m_filters.size(); ++f) {
                QProcess& process = *processes[first + f];
                process.setProcessEnvironment(env);
                process.setStandardErrorFile(runFile(r, "err"), QIODevice::Append);
                if (f + 1 < m_filters.size())
                    process.setStandardOutputProcess(processes[first + f + 1].get());
                else
                    // The first run writes straight into the output; the
                    // others wait beside it until the runs before them are in.
                    process.setStandardOutputFile(r == 0 ? m_output : runFile(r, "out"),
                                                  r == 0 ? QIODevice::Append : QIODevice::Truncate);
                if (f == 0)
                    process.setStandardInputFile(QProcess::nullDevice());
                process.setChildProcessModifier(filterChild);
            }
            // Started from the last, so that each filter's reader is there.
            for (qsizetype f = m_filters.size() - 1; f >= 0; --f) {
                QProcess& process = *processes[first + f];
                process.start(m_filters.at(f), f == 0 ? arguments + QStringList{file} : arguments,
                              QIODevice::ReadOnly);
                if (!process.waitForStarted()) {
                    error = process.errorString();
                    killAll();
                    return false;
                }
            }
            lasts.push_back(processes.back().get());
        }
        for (;;) {
            bool running = false;
            const int wait = std::max(1, kPollMs / int(processes.size()));
            for (const auto& process : processes) {
                if (process->state() != QProcess::NotRunning && !process->waitForFinished(wait))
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
            for (qsizetype f = 0; f < m_filters.size(); ++f) {
                const QProcess& process = *processes[r * m_filters.size() + f];
                if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
                    continue;
                QFile errors(runFile(r, "err"));
                if (errors.open(QIODevice::ReadOnly) && errors.size() > 4 * kErrorTextLimit)
                    errors.seek(errors.size() - 4 * kErrorTextLimit);
                error = filterError(errors.isOpen() ? errors.read(4 * kErrorTextLimit) : QByteArray());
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

    // In the filter's process before it starts: its own process group, so
    // that a cancel reaches what it runs, and the printer's back and side
    // channel (descriptors 3 and 4) as cupsd leaves them for a file device,
    // ending at once.
    static void filterChild()
    {
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0)
            return;
        ::dup2(null, 3);
        ::dup2(null, 4);
        if (null > 4)
            ::close(null);
    }

    QString runFile(int run, const char* kind) const
    {
        return QDir(m_folder).filePath(QStringLiteral("filter-%1.%2").arg(run).arg(QLatin1String(kind)));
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
    QStringList m_filters;
    QString m_finalType;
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
