// Job segments as PDF files in a private folder, submitted with libcups.

#include "PrintSpool_p.h"

#include "PdfPageJoin_p.h"
#include "PrintFolder_p.h"

#include "PrinterDriver_p.h"
#include "language/Translation.h"

#include <QDir>
#include <QFile>
#include <QPrintEngine>
#include <QPrinter>

#include <cups/cups.h>

#include <algorithm>
#include <memory>

namespace marvolect {
namespace {

// Frees the collected options when submitSegment returns.
struct CupsOptionsFree
{
    int count = 0;
    cups_option_t* options = nullptr;
    ~CupsOptionsFree() { cupsFreeOptions(count, options); }
};

class CupsSpool final : public SegmentFileSpool
{
public:
    // Base classes are initialised first, so the base gets dir->path() before m_dir takes
    // ownership of the folder.
    explicit CupsSpool(std::unique_ptr<PrintFolder> dir) : SegmentFileSpool(dir->path()), m_dir(std::move(dir)) {}

    bool submitSegment(QPrinter& printer, const QString& title, QString& error) override
    {
        // Also detaches the engine from the file, so nothing more is written to it.
        const QString file = takeFile(printer);
        const QByteArray queue = cupsQueueName(printer.printerName());
        // The segment file is removed on every path out of this method.
        if (file.isEmpty() || !QFile::exists(file) || queue.isEmpty()) {
            QFile::remove(file);
            error = tx("Der Druckauftrag konnte nicht gestartet werden.");
            return false;
        }
        // The server adds the queue's defaults itself.
        countOutput(file, jobOptions(printer));
        CupsOptionsFree options;
        for (const auto& [name, value] : segmentOptions(printer))
            options.count = cupsAddOption(name.constData(), value.constData(), options.count, &options.options);
        // Returns the job id, or 0 on failure; the reason is then read from cupsLastErrorString.
        const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.constData(), QFile::encodeName(file).constData(),
                                       title.toUtf8().constData(), options.count, options.options);
        QFile::remove(file);
        if (job <= 0) {
            error = QString::fromUtf8(cupsLastErrorString());
            return false;
        }
        return true;
    }

private:
    // Owns the private folder that holds the segment files for the spool's lifetime.
    std::unique_ptr<PrintFolder> m_dir;
};

} // namespace

bool SegmentFileSpool::startSegment(QPrinter& printer, QString& error)
{
    QPrintEngine* engine = printer.printEngine();
    // A missing engine or a non-native output format is refused, with an error that names the
    // printer.
    if (!engine || printer.outputFormat() != QPrinter::NativeFormat) {
        error = tx("Drucker „%1“ unterstützt keinen nativen Auftrag.").arg(printer.printerName());
        return false;
    }
    // The counter gives each segment its own name: segment-1.pdf, segment-2.pdf and so on.
    m_file = QDir(m_folder).filePath(QStringLiteral("segment-%1.pdf").arg(++m_segments));
    // With an output file the engine writes its PDF there and submits nothing.
    engine->setProperty(QPrintEngine::PPK_OutputFileName, m_file);
    return true;
}

void SegmentFileSpool::discardSegment(QPrinter& printer)
{
    QFile::remove(takeFile(printer));
}

QString SegmentFileSpool::takeFile(QPrinter& printer)
{
    // Resets the output file, so the engine stops writing to this segment.
    if (QPrintEngine* engine = printer.printEngine())
        engine->setProperty(QPrintEngine::PPK_OutputFileName, QString());
    // m_file is left empty, so a second call returns an empty string.
    return std::exchange(m_file, QString());
}

QList<std::pair<QByteArray, QByteArray>> SegmentFileSpool::segmentOptions(QPrinter& printer)
{
    QList<std::pair<QByteArray, QByteArray>> options;
    // The engine property holds names and values in turn; a trailing name with no value is
    // dropped.
    const QStringList list = printer.printEngine() ? printer.printEngine()->property(kCupsOptionsProperty).toStringList()
                                                   : QStringList();
    for (qsizetype i = 0; i + 1 < list.size(); i += 2)
        options.append({list.at(i).toUtf8(), list.at(i + 1).toUtf8()});
    // Appended after the engine's entries, so these two settings override any values from the
    // list.
    options.append({QByteArrayLiteral("print-scaling"), QByteArrayLiteral("none")});
    options.append({QByteArrayLiteral("copies"), QByteArrayLiteral("1")});
    return options;
}

QList<std::pair<QByteArray, QByteArray>> SegmentFileSpool::jobOptions(QPrinter& printer)
{
    QList<std::pair<QByteArray, QByteArray>> options = segmentOptions(printer);
    const QString queue = printer.printerName();
    // Queue defaults are fetched once per queue name and cached in m_queueDefaults.
    auto defaults = m_queueDefaults.find(queue);
    if (defaults == m_queueDefaults.end())
        defaults = m_queueDefaults.insert(queue, cupsQueueJobDefaults(queue));
    // Defaults are compared only with the segment's own entries, ignoring case; a queue default
    // page-set=odd is skipped when the segment sets PAGE-SET itself.
    const qsizetype own = options.size();
    for (const auto& option : *defaults) {
        const auto named = [&](const auto& set) { return set.first.compare(option.first, Qt::CaseInsensitive) == 0; };
        if (std::none_of(options.cbegin(), options.cbegin() + own, named))
            options.append(option);
    }
    return options;
}

void SegmentFileSpool::countOutput(const QString& file, const QList<std::pair<QByteArray, QByteArray>>& options)
{
    const qint64 pages = filePages(file);
    // -1 marks the total as unknown, and it stays unknown for all later segments once one file
    // cannot be counted.
    if (pages < 0 || m_pagesOutput < 0)
        m_pagesOutput = -1;
    else
        m_pagesOutput += selectedPageCount(pages, options);
}

qint64 SegmentFileSpool::filePages(const QString& path)
{
    QFile file(path);
    // An empty or unreadable file counts as unknown.
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return -1;
    // The PDF is read through a memory map rather than loaded into memory.
    uchar* bytes = file.map(0, file.size());
    if (!bytes)
        return -1;
    const qint64 pages = pdfPageCount(QByteArrayView(reinterpret_cast<const char*>(bytes), file.size()));
    file.unmap(bytes);
    return pages;
}

qint64 selectedPageCount(qint64 pages, const QList<std::pair<QByteArray, QByteArray>>& options)
{
    QByteArray ranges;
    QByteArray set;
    // If a name appears twice, the last value counts.
    for (const auto& [name, value] : options) {
        if (name == "page-ranges")
            ranges = value.trimmed();
        else if (name == "page-set")
            set = value.trimmed().toLower();
    }
    qint64 count = 0;
    for (qint64 page = 1; page <= pages; ++page) {
        // page-set is lowercased, so "ODD" works; any value other than odd or even keeps both.
        if ((set == "odd" && page % 2 == 0) || (set == "even" && page % 2 == 1))
            continue;
        // With no page-ranges, every page that survives page-set is counted.
        bool selected = ranges.isEmpty();
        // "1-3,5,9-": as the filters read it, a missing bound is open.
        for (const QByteArray& range : ranges.split(',')) {
            if (selected)
                break;
            const qsizetype dash = range.indexOf('-');
            bool ok = true;
            // A bare number such as "5" serves as both bounds.
            const QByteArray low = (dash < 0 ? range : range.left(dash)).trimmed();
            const QByteArray high = (dash < 0 ? range : range.mid(dash + 1)).trimmed();
            const qint64 first = low.isEmpty() ? 1 : low.toLongLong(&ok);
            bool okHigh = true;
            const qint64 last = high.isEmpty() ? pages : high.toLongLong(&okHigh);
            // Example: with 10 pages, page-set odd and ranges "2-5,9-", pages 3, 5 and 9 are
            // counted, giving 3.
            selected = ok && okHigh && page >= first && page <= last;
        }
        if (selected)
            ++count;
    }
    return count;
}

std::unique_ptr<PrintSpool> makeCupsSpool(QString& error)
{
    // The segments hold label data: private, and gone after a killed print
    // at the next one.
    auto dir = std::make_unique<PrintFolder>(QDir::tempPath(), kSpoolFolderPrefix);
    // Without a usable private folder, no spool is created and the caller gets the generic start
    // error.
    if (!dir->isValid()) {
        error = tx("Der Druckauftrag konnte nicht gestartet werden.");
        return nullptr;
    }
    return std::make_unique<CupsSpool>(std::move(dir));
}

} // namespace marvolect
