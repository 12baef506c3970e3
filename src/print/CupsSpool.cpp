// Job segments as PDF files in a private folder, submitted with libcups.

#include "PrintSpool_p.h"

#include "PrintFolder_p.h"

#include "PrinterDriver_p.h"
#include "language/Translation.h"

#include <QDir>
#include <QFile>
#include <QPrintEngine>
#include <QPrinter>

#include <cups/cups.h>

#include <memory>

namespace marvolect {
namespace {

struct CupsOptionsFree
{
    int count = 0;
    cups_option_t* options = nullptr;
    ~CupsOptionsFree() { cupsFreeOptions(count, options); }
};

class CupsSpool final : public SegmentFileSpool
{
public:
    explicit CupsSpool(std::unique_ptr<PrintFolder> dir) : SegmentFileSpool(dir->path()), m_dir(std::move(dir)) {}

    bool submitSegment(QPrinter& printer, const QString& title, QString& error) override
    {
        const QString file = takeFile(printer);
        const QByteArray queue = cupsQueueName(printer.printerName());
        if (file.isEmpty() || !QFile::exists(file) || queue.isEmpty()) {
            QFile::remove(file);
            error = tx("Der Druckauftrag konnte nicht gestartet werden.");
            return false;
        }
        CupsOptionsFree options;
        for (const auto& [name, value] : segmentOptions(printer))
            options.count = cupsAddOption(name.constData(), value.constData(), options.count, &options.options);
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
    std::unique_ptr<PrintFolder> m_dir;
};

} // namespace

bool SegmentFileSpool::startSegment(QPrinter& printer, QString& error)
{
    QPrintEngine* engine = printer.printEngine();
    if (!engine || printer.outputFormat() != QPrinter::NativeFormat) {
        error = tx("Drucker „%1“ unterstützt keinen nativen Auftrag.").arg(printer.printerName());
        return false;
    }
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
    if (QPrintEngine* engine = printer.printEngine())
        engine->setProperty(QPrintEngine::PPK_OutputFileName, QString());
    return std::exchange(m_file, QString());
}

QList<std::pair<QByteArray, QByteArray>> SegmentFileSpool::segmentOptions(QPrinter& printer)
{
    QList<std::pair<QByteArray, QByteArray>> options;
    const QStringList list = printer.printEngine() ? printer.printEngine()->property(kCupsOptionsProperty).toStringList()
                                                   : QStringList();
    for (qsizetype i = 0; i + 1 < list.size(); i += 2)
        options.append({list.at(i).toUtf8(), list.at(i + 1).toUtf8()});
    options.append({QByteArrayLiteral("print-scaling"), QByteArrayLiteral("none")});
    options.append({QByteArrayLiteral("copies"), QByteArrayLiteral("1")});
    return options;
}

std::unique_ptr<PrintSpool> makeCupsSpool(QString& error)
{
    // The segments hold label data: private, and gone after a killed print
    // at the next one.
    auto dir = std::make_unique<PrintFolder>(QDir::tempPath(), kSpoolFolderPrefix);
    if (!dir->isValid()) {
        error = tx("Der Druckauftrag konnte nicht gestartet werden.");
        return nullptr;
    }
    return std::make_unique<CupsSpool>(std::move(dir));
}

} // namespace marvolect
