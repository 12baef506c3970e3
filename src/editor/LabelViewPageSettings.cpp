// The label's format as the page-setup dialog sees it: the page and print
// settings maps, and their changes as undoable commits.

#include "editor/LabelView.h"

#include "editor/PageSettings.h"

#include "print/PrinterDriver.h"

namespace marvolect {

QVariantMap LabelView::pageSettings() const
{
    return documentOpen() ? pageProperties(m_currentState.document) : QVariantMap();
}

QVariantMap LabelView::printSettings() const
{
    return printProperties(m_currentState.document);
}

bool LabelView::updatePageSettings(EtkDocument& document, const QVariantMap& map)
{
    PagePrinter printer;
    printer.name = resolvedPrinterName(pagePrinterName(document, map));
    if (map.value(QStringLiteral("printerSettingsInLabel")).toBool())
        printer.settings = printerSettingsFor(printer.name);
    // Only a user-defined page asks the printer for its papers.
    if (map.value(QStringLiteral("customPaper"), document.customPaper).toBool())
        printer.papers = printerPapers(printer.name);
    // The background is read like a graphic object's picture, with its messages.
    const BackgroundReader readBackground = [this](const QUrl& source, QByteArray& image, QString& failure) {
        EtkObject graphic;
        graphic.kind = ObjectKind::Graphic;
        if (!readGraphic(source, graphic)) {
            failure = m_status;
            return false;
        }
        image = std::move(graphic.imageData);
        return true;
    };
    QString error;
    if (!marvolect::updatePageSettings(document, map, printer, readBackground, error)) {
        setStatus(error, true);
        return false;
    }
    return true;
}

bool LabelView::setPageSettings(const QVariantMap& properties)
{
    if (!documentOpen())
        return false;
    EtkDocument copy = m_currentState.document;
    if (!updatePageSettings(copy, properties))
        return false;
    return commit(std::move(copy), m_currentState.selectedIndices);
}

bool LabelView::setLinkedLabels(const QString& links)
{
    if (!documentOpen())
        return false;
    EtkDocument copy = m_currentState.document;
    if (!copy.printSettings)
        copy.printSettings = EtkPrintSettings();
    copy.printSettings->linkedLabels = links.trimmed();
    return commit(std::move(copy), m_currentState.selectedIndices);
}

} // namespace marvolect
