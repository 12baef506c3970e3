// The printers for the dialogs: names, papers, capabilities and limits, the
// user's print width and offset per printer, and the driver settings that
// meet here from three levels (the program's, this view's, the label's).

#include "editor/LabelView.h"

#include "editor/MapReaders.h"
#include "editor/PrinterSettingsModel.h"
#include "language/Translation.h"
#include "print/PrinterDriver.h"
#include "print/PrinterFeatures.h"
#include "print/PrinterSettings.h"

#include <QLocale>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QDebug>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>

namespace marvolect {

namespace {

// A label page takes the first driver paper this close on both sides.
constexpr double kPaperMatch = 0.5;
// Larger page sizes are no paper at all.
constexpr double kLargestPaperMm = 100000;

// QML cannot take a QList<int> directly, so each value is wrapped in a QVariant.
QVariantList intList(const QList<int>& values)
{
    QVariantList list;
    for (int value : values)
        list.append(value);
    return list;
}

// Qt's duplex and color enums pass to QML as their integer values.
template <typename Mode>
QVariantList modeList(const QList<Mode>& modes)
{
    QVariantList list;
    for (Mode mode : modes)
        list.append(int(mode));
    return list;
}

// A side of the page map; 0 when absent or no usable length.
double pageLength(const QVariantMap& page, const QString& key)
{
    double value = 0;
    readNumber(page, key, value, 0, kLargestPaperMm);
    return value;
}

} // namespace

// An empty name means the system default printer. The result is still empty when no default
// exists, which callers check for.
QString LabelView::resolvedPrinterName(const QString& name)
{
    return name.isEmpty() ? QPrinterInfo::defaultPrinterName() : name;
}

// The settings this view holds for the printer win over the program's stored ones.
QByteArray LabelView::printerSettingsFor(const QString& printer) const
{
    const auto it = m_labelPrinterSettings.constFind(printer);
    return it != m_labelPrinterSettings.constEnd() ? *it : storedPrinterSettings(printer);
}

QStringList LabelView::printerNames() const
{
    return QPrinterInfo::availablePrinterNames();
}

QString LabelView::defaultPrinterName() const
{
    return QPrinterInfo::defaultPrinterName();
}

// Builds a QPrinter with the effective settings and the label page, or the queue's default page
// when no label page is given. The layout is then read back in mm, so the sizes and margins
// reported are those the printer actually took. An unknown printer, or one no QPrinter can be made
// for, yields an empty map.
QVariantMap LabelView::printerDetails(const QString& name, const QVariantMap& page) const
{
    const QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return {};
    const QString printerName = info.printerName();
    const QByteArray settings = printerSettingsFor(printerName);
    std::unique_ptr<QPrinter> printer = makePrinter(printerName);
    if (!printer)
        return {};
    applyPrinterSettings(*printer, settings);

    const double width = pageLength(page, QStringLiteral("width"));
    const double height = pageLength(page, QStringLiteral("height"));
    // Both sides must be positive. A page map lacking either side falls back to the queue's
    // default paper.
    const bool labelPage = width > 0 && height > 0;
    QString paperName;
    if (labelPage) {
        paperName = tx("Benutzerdefiniert");
        // The first paper within 0.5 mm on both sides names the page. For example, a 100 × 50.3 mm
        // label matches a 100 × 50 mm paper. Without a match, the page keeps the custom name.
        for (const PrinterPaper& paper : printerPapers(printerName)) {
            if (std::abs(paper.width - width) <= kPaperMatch && std::abs(paper.height - height) <= kPaperMatch) {
                paperName = paper.name;
                break;
            }
        }
        // Portrait is set so that the width and height are taken exactly as given.
        printer->setPageOrientation(QPageLayout::Portrait);
        // A size the queue cannot take leaves its default page: the page the print gets.
        printer->setPageSize(QPageSize(QSizeF(width, height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    } else if (info.defaultPageSize().isValid()) {
        printer->setPageSize(info.defaultPageSize());
    }

    QPageLayout layout = printer->pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    // The name is still empty only without a label page; it then comes from the page the printer
    // holds.
    if (paperName.isEmpty())
        paperName = layout.pageSize().name();
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    const QMarginsF margins = layout.minimumMargins();
    const QSizeF largest = printerMaximumPaper(printerName);
    // The largest paper counts only when both sides are positive; otherwise 0 is reported for
    // both.
    const bool largestKnown = largest.width() > 0 && largest.height() > 0;
    const PrinterPrintWidth printWidth = printerPrintWidth(printerName);
    // The driver's resolution for these settings is preferred. The QPrinter's own value is used
    // when the driver gives none (0 or less).
    int resolution = printerResolutionDpi(printerName, settings);
    if (resolution <= 0)
        resolution = printer->resolution();

    return {
        {QStringLiteral("name"), printerName},
        {QStringLiteral("resolution"), resolution},
        {QStringLiteral("paperName"), paperName},
        {QStringLiteral("labelPage"), labelPage},
        {QStringLiteral("defaultPaper"), info.defaultPageSize().name()},
        {QStringLiteral("maxWidth"), largestKnown ? largest.width() : 0.0},
        {QStringLiteral("maxHeight"), largestKnown ? largest.height() : 0.0},
        {QStringLiteral("maxPrintWidth"), printWidth.printWidth},
        {QStringLiteral("detectedPrintWidth"), printWidth.detectedPrintWidth},
        {QStringLiteral("userPrintWidth"), printWidth.userPrintWidth},
        {QStringLiteral("customPaper"), printerSupportsCustomPaper(printerName)},
        {QStringLiteral("storedSettings"), !settings.isEmpty()},
        {QStringLiteral("width"), full.width()},
        {QStringLiteral("height"), full.height()},
        {QStringLiteral("printWidth"), std::max(0.0, full.width() - margins.left() - margins.right())},
        {QStringLiteral("printHeight"), std::max(0.0, full.height() - margins.top() - margins.bottom())},
        {QStringLiteral("left"), margins.left()},
        {QStringLiteral("top"), margins.top()},
        {QStringLiteral("right"), margins.right()},
        {QStringLiteral("bottom"), margins.bottom()},
        {QStringLiteral("resolutions"), intList(info.supportedResolutions())},
        {QStringLiteral("duplexModes"), modeList(info.supportedDuplexModes())},
        {QStringLiteral("colorModes"), modeList(info.supportedColorModes())},
    };
}

QVariantMap LabelView::printerLimits(const QString& name) const
{
    const QString printer = resolvedPrinterName(name);
    if (printer.isEmpty())
        return {};
    const PrinterPrintWidth width = printerPrintWidth(printer);
    const QSizeF largest = printerMaximumPaper(printer);
    const bool known = largest.width() > 0 && largest.height() > 0;
    return {
        {QStringLiteral("printer"), printer},
        {QStringLiteral("printWidth"), width.printWidth},
        {QStringLiteral("detectedPrintWidth"), width.detectedPrintWidth},
        {QStringLiteral("userPrintWidth"), width.userPrintWidth},
        {QStringLiteral("mediaWidth"), known ? largest.width() : 0.0},
        {QStringLiteral("mediaLength"), known ? largest.height() : 0.0},
    };
}

QVariantList LabelView::printerPaperSizes(const QString& name) const
{
    QVariantList papers;
    for (const PrinterPaper& paper : printerPapers(resolvedPrinterName(name))) {
        papers.append(QVariantMap{{QStringLiteral("id"), paper.id},
                                  {QStringLiteral("name"), paper.name},
                                  {QStringLiteral("width"), paper.width},
                                  {QStringLiteral("height"), paper.height}});
    }
    return papers;
}

// After storing, the width is read back, so the status reports what the printer now uses. When no
// user width holds afterwards, the status says the driver's detected width applies again.
void LabelView::setPrinterPrintWidth(const QString& name, double widthMm)
{
    const QString printer = resolvedPrinterName(name);
    storePrinterPrintWidthMm(printer, widthMm);
    // Name the width the printer now gets, not the one asked for.
    const PrinterPrintWidth stored = printerPrintWidth(printer);
    if (stored.userPrintWidth)
        setStatus(tx("Druckbreite für „%1“: %2 mm.").arg(printer, QLocale().toString(stored.printWidth, 'f', 1)),
                  false);
    else
        setStatus(tx("Für „%1“ gilt wieder die vom Treiber erkannte Druckbreite.").arg(printer), false);
}

QVariantMap LabelView::printerOffset(const QString& name) const
{
    const QPointF offset = printerUserOffsetMm(resolvedPrinterName(name));
    return {{QStringLiteral("x"), offset.x()}, {QStringLiteral("y"), offset.y()}};
}

// Non-finite values are dropped without a status message, and nothing is stored.
void LabelView::setPrinterOffset(const QString& name, double xMm, double yMm)
{
    if (!std::isfinite(xMm) || !std::isfinite(yMm))
        return;
    storePrinterUserOffsetMm(resolvedPrinterName(name), QPointF(xMm, yMm));
}

// The page size defaults to the open label's size, or (-1, -1) when none is open. A page map
// holding both width and height overrides it, and a paperId in the map (0 up to the largest int)
// replaces the label's own. The accepted settings are kept only in this view's map, not stored for
// the program, and the answer reports the chosen paper.
QVariantMap LabelView::editPrinterSettings(const QString& name, const QVariantMap& page)
{
    const QVariantMap refused{{QStringLiteral("accepted"), false}};
    const QString printer = resolvedPrinterName(name);
    if (printer.isEmpty()) {
        setStatus(tx("Es ist kein Drucker verfügbar."), true);
        return refused;
    }
    const EtkDocument& document = m_currentState.document;
    QSizeF size = documentOpen() ? QSizeF(document.pageWidth, document.pageHeight) : QSizeF(-1, -1);
    int paperId = documentOpen() ? document.paperId : 0;
    if (page.contains(QStringLiteral("width")) && page.contains(QStringLiteral("height")))
        size = QSizeF(pageLength(page, QStringLiteral("width")), pageLength(page, QStringLiteral("height")));
    readNumber(page, QStringLiteral("paperId"), paperId, 0, 2147483647);

    // The driver dialog always starts from the program's settings.
    QByteArray settings = storedPrinterSettings(printer);
    QString error;
    PrinterPaper chosen;
    // A view outside a QML scene has no window to show the dialog in.
    PrinterSettingsDialog dialog;
    if (qmlEngine(this) && window())
        dialog = [this](PrinterSettingsForm& form, QWindow*) { return runPrinterSettingsDialog(form); };
    if (!marvolect::editPrinterSettings(printer, settings, size, paperId, window(), error, &chosen, dialog)) {
        if (!error.isEmpty())
            setStatus(error, true);
        return refused;
    }
    // From now on these settings take precedence in printerSettingsFor and in collectPrintOptions
    // for this printer.
    m_labelPrinterSettings.insert(printer, settings);
    setStatus(tx("Die Einstellungen für „%1“ gelten für alle folgenden Druckaufträge.").arg(printer), false);
    QVariantMap result{{QStringLiteral("accepted"), true}};
    // The paper is reported only when the chosen paper has both sides positive.
    if (chosen.width > 0 && chosen.height > 0) {
        result.insert(QStringLiteral("paperId"), chosen.id);
        result.insert(QStringLiteral("paperName"), chosen.name);
        result.insert(QStringLiteral("paperWidth"), chosen.width);
        result.insert(QStringLiteral("paperHeight"), chosen.height);
    }
    return result;
}

// Shows the QML dialog and waits in a nested event loop. The loop ends when the dialog closes, or
// when the host window is destroyed or hidden. The dialog object is owned here and deleted on
// return.
bool LabelView::runPrinterSettingsDialog(PrinterSettingsForm& form)
{
    QQmlEngine* engine = qmlEngine(this);
    // A QPointer, so that a host window destroyed during the loop is seen as null afterwards.
    QPointer<QQuickWindow> host = window();
    if (!engine || !host)
        return false;
    PrinterSettingsModel model(form);
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qml/print/PrinterSettingsDialog.qml")));
    const std::unique_ptr<QObject> dialog(
        component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)},
                                               {QStringLiteral("parent"), QVariant::fromValue(host->contentItem())}}));
    if (!dialog) {
        qWarning() << component.errorString();
        return false;
    }
    // Modal like the driver dialogs elsewhere: the caller gets the answer
    // when the dialog has closed.
    QEventLoop loop;
    QObject::connect(dialog.get(), SIGNAL(closed()), &loop, SLOT(quit()));
    QObject::connect(host.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    QObject::connect(host.data(), &QWindow::visibleChanged, &loop, [&loop](bool visible) {
        if (!visible)
            loop.quit();
    });
    QMetaObject::invokeMethod(dialog.get(), "open");
    // The loop runs only if opening made the dialog visible. Otherwise no closed signal might ever
    // come to end it.
    if (dialog->property("visible").toBool())
        loop.exec();
    // QQuickDialog::Accepted
    return dialog->property("result").toInt() == 1 && !host.isNull();
}

bool LabelView::printerSettingsAvailable(const QString& name) const
{
    const QString printer = resolvedPrinterName(name);
    return !printer.isEmpty() && printerHasSettings(printer);
}

// Opens the driver dialog with the default page. The answer is true only when the dialog was
// accepted.
bool LabelView::showPrinterProperties(const QString& name)
{
    return editPrinterSettings(name).value(QStringLiteral("accepted")).toBool();
}

// Reads the features against the effective settings for the printer, so the view's changes show as
// current. With no printer the list is empty.
QVariantList LabelView::printerFeatures(const QString& name, bool all) const
{
    const QString printer = resolvedPrinterName(name);
    QVariantList features;
    if (printer.isEmpty())
        return features;
    for (const PrinterFeature& feature : marvolect::printerFeatures(printer, printerSettingsFor(printer), all)) {
        features.append(QVariantMap{{QStringLiteral("key"), feature.key},
                                    {QStringLiteral("name"), feature.name},
                                    {QStringLiteral("values"), feature.values},
                                    {QStringLiteral("labels"), feature.labels},
                                    {QStringLiteral("current"), feature.current}});
    }
    return features;
}

// Returns an empty string on success, otherwise a message. The changed settings go into this
// view's map. When the open label carries settings for the same printer, they are updated too and
// committed as an edit of the label.
QString LabelView::setPrinterFeature(const QString& name, const QString& key, const QString& value)
{
    const QString printer = resolvedPrinterName(name);
    QByteArray settings = printerSettingsFor(printer);
    QString error;
    if (printer.isEmpty() || !marvolect::setPrinterFeature(printer, settings, key, value, error))
        return error.isEmpty() ? tx("Die Einstellung konnte nicht übernommen werden.") : error;
    m_labelPrinterSettings.insert(printer, settings);
    const EtkLabelPrinterSettings& carried = m_currentState.document.printerSettings;
    if (documentOpen() && carried.inLabel && carried.printer == printer) {
        EtkDocument copy = m_currentState.document;
        QByteArray devMode;
        splitPrinterSettings(settings, devMode, copy.printerSettings.cups);
        // DEVMODE bytes from Windows stay in the label beside the options.
        if (!devMode.isEmpty())
            copy.printerSettings.devmode = devMode;
        commit(std::move(copy), m_currentState.selectedIndices);
    }
    return QString();
}

// With store set, the label's carried settings are replaced by the effective settings of its
// printer, or of the default printer when it names none. Without store they are cleared; a label
// that already carries nothing returns true and is left untouched. Refused while no label is open
// or editing is locked.
bool LabelView::storePrinterSettingsInLabel(bool store)
{
    if (!documentOpen() || m_editingLocked)
        return false;
    EtkDocument copy = m_currentState.document;
    EtkLabelPrinterSettings& carried = copy.printerSettings;
    if (store) {
        const QString printer = resolvedPrinterName(copy.printerName);
        carried = EtkLabelPrinterSettings();
        carried.inLabel = true;
        carried.printer = printer;
        splitPrinterSettings(printerSettingsFor(printer), carried.devmode, carried.cups);
    } else {
        if (!carried.inLabel && carried.devmode.isEmpty() && carried.cups.isEmpty())
            return true;
        carried = EtkLabelPrinterSettings();
    }
    return commit(std::move(copy), m_currentState.selectedIndices);
}

} // namespace marvolect
