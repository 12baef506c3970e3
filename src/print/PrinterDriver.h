#pragma once
// Printers as the program sees them: CUPS destinations, their papers,
// largest paper, resolution, and the driver settings (PPD options) a print
// job carries to them.

#include "PrinterSettings.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QWindow;

namespace marvolect {

// One paper a printer offers; {0, empty, -1, -1} stands for no paper.
struct PrinterPaper
{
    int id = 0;      // Windows paper number of the size; 0 for a size without one
    QString name;
    double width = -1;  // mm, rounded to 0.1 mm
    double height = -1; // mm, rounded to 0.1 mm
};

// For every function taking a printer name, an empty name means the default printer.

// The page sizes the printer offers that fit its largest paper (upright or
// turned, 0.5 mm tolerance); empty for an unknown printer.
QList<PrinterPaper> printerPapers(const QString& name);
// The largest paper the printer takes in mm; (-1, -1) when it reports none.
QSizeF printerMaximumPaper(const QString& name);
bool printerSupportsCustomPaper(const QString& name);
// Vertical resolution for these driver settings; 0 when the printer reports none.
int printerResolutionDpi(const QString& name, const QByteArray& settings);

// A native-format printer for the queue at high resolution on the queue's
// default paper; null for an unknown printer.
std::unique_ptr<QPrinter> makePrinter(const QString& name);

// Where the printable area starts on the paper, in mm.
QPointF printerHardwareOffsetMm(QPrinter& printer);
// Hands the settings' options that the printer's PPD lists to a
// native-format printer, replacing the options it had; settings of another
// form leave it on the queue's defaults.
void applyPrinterSettings(QPrinter& printer, const QByteArray& settings);
// Makes the printer's current page size the paper the queue prints on.
void selectPrinterPaper(QPrinter& printer, int paperId, const QSizeF& sizeMm, bool landscape);

// The driver's settings on CUPS: the queue's PPD options, in the PPD's
// groups, each with the choice in effect.
struct PrinterSettingChoice
{
    QString keyword;
    QString text;
};

struct PrinterSetting
{
    QString keyword;
    QString text;
    QString group;
    QList<PrinterSettingChoice> choices;
    QString current; // a choice's keyword, or "Custom.<number>"
    // A custom number the option takes ("*CustomFoo" with one numeric
    // parameter), chosen as "Custom.<number>" within the range.
    bool numeric = false;
    bool integer = true;
    double minimum = 0;
    double maximum = 0;
};

struct PrinterSettingsForm
{
    QString printer;
    QList<PrinterSetting> settings;
};

// Sets one option and whatever the PPD's constraints then require, the way
// CUPS resolves them. False with a message, the form unchanged, when the
// choice is not the option's or the constraints cannot be met.
bool changePrinterSetting(PrinterSettingsForm& form, const QString& keyword, const QString& choice, QString& error);

// Whether the printer has settings to edit: a CUPS queue with a PPD.
bool printerHasSettings(const QString& name);

// Shows the form modally; true when the user accepted it.
using PrinterSettingsDialog = std::function<bool(PrinterSettingsForm& form, QWindow* parent)>;

// The driver's settings dialog: the form over the queue's PPD options,
// opened on the label's paper. Accepted: `settings` becomes the new option
// list, stored for the printer, and `chosenPaper` the paper chosen. False
// without a message when cancelled; with one for an unknown printer, a
// queue without PPD, or no dialog to show.
bool editPrinterSettings(const QString& name, QByteArray& settings, const QSizeF& paperMm, int paperId,
                         QWindow* parent, QString& error, PrinterPaper* chosenPaper,
                         const PrinterSettingsDialog& dialog = {});

} // namespace marvolect
