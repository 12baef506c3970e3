// A job on a named printer: lookup, driver settings and overrides, the
// driver output file, and the print itself.

#include "PrinterPrint.h"

#include "PrintFolder_p.h"
#include "PrintSpool.h"
#include "PrinterDriver.h"
#include "PrinterDriver_p.h"
#include "language/Translation.h"
#include "print/LabelPrint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>

namespace marvolect {
namespace {

// Sets one option of the job's CUPS options, replacing an earlier value.
void setCupsOption(QPrinter& printer, const QString& name, const QString& value)
{
    // Without a print engine there is nowhere to keep the options, so nothing is set.
    QPrintEngine* engine = printer.printEngine();
    if (!engine)
        return;
    QStringList options = engine->property(kCupsOptionsProperty).toStringList();
    // Steps over name/value pairs; the i + 1 bound skips a trailing name that has no value.
    for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
        if (options.at(i) == name) {
            // Only the first pair with this name is replaced, and the property is written back at
            // once.
            options[i + 1] = value;
            engine->setProperty(kCupsOptionsProperty, options);
            return;
        }
    }
    options << name << value;
    engine->setProperty(kCupsOptionsProperty, options);
}

// The dialog's overrides of the driver settings, where the printer lists
// them. The spool submits the job itself, so each also goes into the CUPS
// options; the QPrinter setters still decide how Qt paints.
void applyOverrides(QPrinter& printer, const QPrinterInfo& info, const PrinterPrintTarget& target)
{
    // The override applies only when positive and listed by the printer. The CUPS option is added
    // only when the PPD has a Resolution option with the matching choice, e.g. 300 becomes
    // "300dpi"; Qt's resolution is set even when it is not.
    if (target.driverResolution > 0 && info.supportedResolutions().contains(target.driverResolution)) {
        printer.setResolution(target.driverResolution);
        PrinterPpd ppd;
        const QString choice = QStringLiteral("%1dpi").arg(target.driverResolution);
        if (readPrinterPpd(info.printerName(), ppd)) {
            const PpdOption* resolution = ppd.option(QStringLiteral("Resolution"));
            if (resolution && resolution->choice(choice))
                setCupsOption(printer, QStringLiteral("Resolution"), choice);
        }
    }
    // 0 to 3 cover the QPrinter::DuplexMode values; the -1 default and anything else keep the
    // driver's choice.
    if (target.driverDuplex >= 0 && target.driverDuplex <= 3) {
        const auto duplex = QPrinter::DuplexMode(target.driverDuplex);
        if (info.supportedDuplexModes().contains(duplex)) {
            printer.setDuplex(duplex);
            // The orientation comes from the page layout already set by applyDriverSettings, so
            // DuplexAuto on a landscape page becomes two-sided-short-edge and on a portrait page
            // two-sided-long-edge.
            const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
            const bool shortSide =
                duplex == QPrinter::DuplexShortSide || (duplex == QPrinter::DuplexAuto && landscape);
            setCupsOption(printer, QStringLiteral("sides"),
                          duplex == QPrinter::DuplexNone ? QStringLiteral("one-sided")
                              : shortSide                ? QStringLiteral("two-sided-short-edge")
                                                         : QStringLiteral("two-sided-long-edge"));
        }
    }
    // 0 and 1 are QPrinter::GrayScale and QPrinter::Color; other values keep the driver's mode.
    if (target.driverColor >= 0 && target.driverColor <= 1) {
        const auto color = QPrinter::ColorMode(target.driverColor);
        if (info.supportedColorModes().contains(color)) {
            printer.setColorMode(color);
            setCupsOption(printer, QStringLiteral("print-color-mode"),
                          color == QPrinter::Color ? QStringLiteral("color") : QStringLiteral("monochrome"));
        }
    }
}

} // namespace

bool printOnPrinter(const LabelPrintJob& job, const PrinterPrintTarget& target, QString& error, QList<QString>& notes,
                    const LabelPrintControl& control, qint64* pagesOutput)
{
    // Set to -1 first so that every early return reports the page count as unknown.
    if (pagesOutput)
        *pagesOutput = -1;
    error.clear();
    notes.clear();
    const QPrinterInfo info = QPrinterInfo::printerInfo(target.printerName);
    // A null QPrinterInfo skips makePrinter; either way a missing printer ends with the
    // unavailable-printer message.
    const std::unique_ptr<QPrinter> printer = info.isNull() ? nullptr : makePrinter(info.printerName());
    if (!printer) {
        error = tx("Der Drucker „%1“ ist nicht verfügbar.").arg(target.printerName);
        return false;
    }
    // Driver settings come first and the dialog's overrides after, so the overrides win and see
    // the driver's page orientation.
    job.applyDriverSettings(*printer);
    printer->setDocName(target.documentName);
    applyOverrides(*printer, info, target);

    const bool toFile = !target.driverOutput.isEmpty();
    // Segments a killed print left for a queue go with any next print.
    if (toFile)
        removeStalePrintFolders(QDir::tempPath(), kSpoolFolderPrefix);
    std::unique_ptr<PrintFolder> folder;
    std::unique_ptr<PrintSpool> spool;
    if (toFile) {
        const QFileInfo file(target.driverOutput);
        // Rejects an existing file, any symlink (a dangling one does not report exists()), and a
        // target whose directory is missing.
        if (file.exists() || file.isSymLink() || !file.absoluteDir().exists()) {
            error = tx("Die Druckdatei muss neu sein und in einem vorhandenen Verzeichnis liegen.");
            return false;
        }
        // Beside the target, so that the finished file is moved, not copied.
        folder = std::make_unique<PrintFolder>(file.absolutePath(), kDriverFolderPrefix);
        // A folder that could not be made is reported as a write error on the target file itself.
        if (!folder->isValid()) {
            error = fileWriteError(file.absoluteFilePath(), folder->errorString());
            return false;
        }
        // A failed spool maker leaves its own message in error, which the null check below returns
        // unchanged.
        spool = makeDriverFileSpool(info.printerName(), folder->path(), file.absoluteFilePath(), control, error);
    } else {
        spool = makeCupsSpool(error);
    }
    if (!spool)
        return false;
    // Checked after the spool exists; a non-native output format ends the print with its own
    // message.
    if (printer->outputFormat() != QPrinter::NativeFormat) {
        error = tx("Der native Druck ist für diesen Drucker nicht verfügbar.");
        return false;
    }
    // Linked labels go to their own printers only for a queue print, never when writing a driver
    // file.
    if (!job.print(*printer, error, &notes, control, target.partPrinters && !toFile, spool.get()))
        return false;
    // Filled only after a successful print; a failed one leaves -1.
    if (pagesOutput)
        *pagesOutput = spool->pagesOutput();
    return true;
}

} // namespace marvolect
