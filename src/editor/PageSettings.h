#pragma once
// The format of a label as the page-settings map: reading it from a
// document, and the validated update that applies such a map to one.
// Internal to the editor; the view and the format templates use it.

#include "document/EtkDocument.h"
#include "print/PrinterDriver.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTransform>
#include <QUrl>
#include <QVariantMap>

#include <functional>

namespace marvolect {

// What an update needs to know of the label's printer.
struct PagePrinter
{
    QString name;               // the printer, the default one for a label without
    QByteArray settings;        // its driver settings as the view looks them up
    QList<PrinterPaper> papers; // its papers
};

// Reads an image file into the bytes of a background; false with a message.
using BackgroundReader = std::function<bool(const QUrl& source, QByteArray& image, QString& error)>;

// The 28-key page-settings map of a document.
QVariantMap pageProperties(const EtkDocument& document);
// The 7-key map of the label's stored print settings.
QVariantMap printProperties(const EtkDocument& document);
// Takes the label grid along with a turn of the sheet by `pageTurn` and sets
// the page rotation.
void rotatePageLayout(EtkDocument& document, int rotation, const QTransform& pageTurn);
// Applies a page-settings map; false with the message of the first bad
// value, leaving the caller to drop the half-changed document.
bool updatePageSettings(EtkDocument& document, const QVariantMap& map, const PagePrinter& printer,
                        const BackgroundReader& readBackground, QString& error);
// The printer name the label has after the map is applied.
QString pagePrinterName(const EtkDocument& document, const QVariantMap& map);

} // namespace marvolect
