// Job segments as PDF files in a private folder, submitted with libcups.

#include "PrintSpool.h"

#include "PrinterDriver_p.h"
#include "language/Translation.h"

#include <QFile>
#include <QPrintEngine>
#include <QPrinter>
#include <QTemporaryDir>

#include <cups/cups.h>

#include <vector>

namespace marvolect {
namespace {

struct CupsOptionsFree
{
    int count = 0;
    cups_option_t* options = nullptr;
    ~CupsOptionsFree() { cupsFreeOptions(count, options); }
};

class CupsSpool final : public PrintSpool
{
public:
    bool valid() const { return m_dir.isValid(); }

    bool startSegment(QPrinter& printer, QString& error) override
    {
        QPrintEngine* engine = printer.printEngine();
        if (!engine || printer.outputFormat() != QPrinter::NativeFormat) {
            error = tx("Drucker „%1“ unterstützt keinen nativen Auftrag.").arg(printer.printerName());
            return false;
        }
        m_file = m_dir.filePath(QStringLiteral("segment-%1.pdf").arg(++m_segments));
        // With an output file the engine writes its PDF there and submits nothing.
        engine->setProperty(QPrintEngine::PPK_OutputFileName, m_file);
        return true;
    }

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
        const QStringList list = printer.printEngine()->property(kCupsOptionsProperty).toStringList();
        for (qsizetype i = 0; i + 1 < list.size(); i += 2) {
            options.count = cupsAddOption(list.at(i).toUtf8().constData(), list.at(i + 1).toUtf8().constData(),
                                          options.count, &options.options);
        }
        // The PDF's pages already have the label's size.
        options.count = cupsAddOption("print-scaling", "none", options.count, &options.options);
        options.count = cupsAddOption("copies", "1", options.count, &options.options);
        const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.constData(), QFile::encodeName(file).constData(),
                                       title.toUtf8().constData(), options.count, options.options);
        QFile::remove(file);
        if (job <= 0) {
            error = QString::fromUtf8(cupsLastErrorString());
            return false;
        }
        return true;
    }

    void discardSegment(QPrinter& printer) override { QFile::remove(takeFile(printer)); }

private:
    // The open segment's file; the printer writes no file after this.
    QString takeFile(QPrinter& printer)
    {
        if (QPrintEngine* engine = printer.printEngine())
            engine->setProperty(QPrintEngine::PPK_OutputFileName, QString());
        return std::exchange(m_file, QString());
    }

    QTemporaryDir m_dir;
    QString m_file;
    int m_segments = 0;
};

} // namespace

std::unique_ptr<PrintSpool> makeCupsSpool(QString& error)
{
    auto spool = std::make_unique<CupsSpool>();
    if (!spool->valid()) {
        error = tx("Der Druckauftrag konnte nicht gestartet werden.");
        return nullptr;
    }
    return spool;
}

} // namespace marvolect
