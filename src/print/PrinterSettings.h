#pragma once
// What the program remembers per printer and user (the driver settings, a
// print width entered by the user, a print offset), and the two halves of
// a label's own printer-settings blob.
//
// Driver settings are the option-list form: a JSON array of alternating
// PPD keyword and choice strings. Bytes of any other form (a DEVMODE from
// Windows) are carried unchanged but never applied.

#include <QByteArray>
#include <QHash>
#include <QPointF>
#include <QString>

namespace marvolect {

struct PrinterPrintWidth
{
    double printWidth = 0;         // mm: the user width when stored, else the detected one
    double detectedPrintWidth = 0; // mm, rounded to 0.1 mm; 0 when none was detected
    bool userPrintWidth = false;   // a stored user width is in effect
};

// An empty `settings` forgets everything stored for the printer.
void storePrinterSettings(const QString& name, const QByteArray& settings);
QByteArray storedPrinterSettings(const QString& name);
// Printer name -> stored settings, for every printer that has some.
QHash<QString, QByteArray> allStoredPrinterSettings();

// A width of 0 or less forgets the user width; others are clamped to 1..1250 mm.
void storePrinterPrintWidthMm(const QString& name, double widthMm);
// An empty name means the default printer.
PrinterPrintWidth printerPrintWidth(const QString& name);

// Each value clamped to -50..50 mm; (0, 0) forgets the offset.
QPointF printerUserOffsetMm(const QString& name);
void storePrinterUserOffsetMm(const QString& name, const QPointF& offsetMm);

// A blob that is a JSON array fills `options` (key, value, key, value, ...);
// anything else is taken as DEVMODE bytes.
void splitPrinterSettings(const QByteArray& blob, QByteArray& devMode, QHash<QString, QString>& options);
// The options as a JSON array sorted by key when there are any, else the
// DEVMODE bytes (empty without either).
QByteArray joinPrinterSettings(const QByteArray& devMode, const QHash<QString, QString>& options);

} // namespace marvolect
