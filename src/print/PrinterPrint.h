#pragma once
// A prepared job on a named printer, or into a printer-driver output file
// made by that printer's driver: what the print task and the command line
// share.

#include <QList>
#include <QString>

namespace marvolect {

class LabelPrintJob;
struct LabelPrintControl;

struct PrinterPrintTarget
{
    QString printerName;
    QString driverOutput;      // local path of a new driver output file; empty = the queue
    QString documentName;
    int driverResolution = -1; // dpi; -1 keeps the driver's value
    int driverDuplex = -1;     // QPrinter::DuplexMode; -1 keeps the driver's value
    int driverColor = -1;      // QPrinter::ColorMode; -1 keeps the driver's value
    bool partPrinters = false; // linked labels go to the printers they name (never into a driver file)
};

// Prints the job with the printer's driver settings. A driver output file
// is written in a temporary folder beside it and moved into place only
// after the whole job: a failed or cancelled print leaves no file and every
// global variable file as it was. False with one sentence in `error`
// (empty when the job gave none). `pagesOutput`, when given, gets the pages
// the queues output (their page ranges applied), -1 when unknown.
bool printOnPrinter(const LabelPrintJob& job, const PrinterPrintTarget& target, QString& error, QList<QString>& notes,
                    const LabelPrintControl& control, qint64* pagesOutput = nullptr);

} // namespace marvolect
