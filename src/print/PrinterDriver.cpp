#include "PrinterDriver.h"

#include "PrinterDriver_p.h"
#include "language/Translation.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace marvolect {
namespace {

// The Windows paper number QPageSize gives sizes that have none.
constexpr int kUserPaperId = 256;

// No printer takes paper wider than this.
constexpr double kNoWidthLimitMm = 10000;

QPrinterInfo printerInfo(const QString& name)
{
    return name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
}

double round1(double value)
{
    return std::round(value * 10) / 10;
}

bool nativePrinter(QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::NativeFormat && printer.printEngine();
}

// "300dpi" -> 300, "300x600dpi" -> 600 (the vertical value), else 0.
int resolutionChoiceDpi(const QString& choice)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,6})(?:x(\\d{1,6}))?dpi$"));
    const QRegularExpressionMatch match = pattern.match(choice);
    if (!match.hasMatch())
        return 0;
    return (match.hasCaptured(2) ? match.captured(2) : match.captured(1)).toInt();
}

QString millimetres(double value)
{
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// The PageSize choice for the printer's page: the PPD size Qt mapped the
// layout to, else a custom size when the queue takes one.
QString pageSizeChoice(QPrinter& printer, const QSizeF& sizeMm)
{
    const QPageSize page = printer.pageLayout().pageSize();
    const QPrinterInfo info(printer);
    for (const QPageSize& size : info.supportedPageSizes()) {
        if (size.key() == page.key())
            return page.key();
    }
    if (!info.supportsCustomPageSizes())
        return {};
    const QSizeF size = sizeMm.width() > 0 && sizeMm.height() > 0 ? sizeMm : page.size(QPageSize::Millimeter);
    if (!(size.width() > 0 && size.height() > 0))
        return {};
    return QStringLiteral("Custom.%1x%2mm").arg(millimetres(size.width()), millimetres(size.height()));
}

} // namespace

QList<PrinterPaper> printerPapers(const QString& name)
{
    const QPrinterInfo info = printerInfo(name);
    if (info.isNull())
        return {};
    const QSizeF largest = printerMaximumPaper(info.printerName());
    const bool limited = largest.width() > 0 && largest.height() > 0;
    QList<PrinterPaper> papers;
    for (const QPageSize& size : info.supportedPageSizes()) {
        const QSizeF mm = size.size(QPageSize::Millimeter);
        if (!(mm.width() > 0 && mm.height() > 0))
            continue;
        if (limited) {
            const bool upright = mm.width() <= largest.width() + 0.5 && mm.height() <= largest.height() + 0.5;
            const bool turned = mm.height() <= largest.width() + 0.5 && mm.width() <= largest.height() + 0.5;
            if (!upright && !turned)
                continue;
        }
        const int id = size.windowsId();
        papers.append({id == kUserPaperId ? 0 : id, size.name(), round1(mm.width()), round1(mm.height())});
    }
    return papers;
}

QSizeF printerMaximumPaper(const QString& name)
{
    const QPrinterInfo info = printerInfo(name);
    if (info.isNull())
        return {-1, -1};
    // CUPS reports the largest custom size of the PPD; a queue without
    // custom sizes reports none.
    const QPageSize largest = info.maximumPhysicalPageSize();
    if (!largest.isValid())
        return {-1, -1};
    QSizeF mm = largest.size(QPageSize::Millimeter);
    if (!(mm.width() > 0 && mm.height() > 0))
        return {-1, -1};
    // A driver that knows no width limit states one of kilometres (foomatic
    // writes 100000 pt); the widest paper it lists is then its print head,
    // or a label wider than the head goes across it instead of along.
    if (mm.width() > kNoWidthLimitMm) {
        double widest = 0;
        for (const QPageSize& size : info.supportedPageSizes())
            widest = std::max(widest, size.size(QPageSize::Millimeter).width());
        if (widest > 0)
            mm.setWidth(widest);
    }
    return mm;
}

bool printerSupportsCustomPaper(const QString& name)
{
    const QPrinterInfo info = printerInfo(name);
    return !info.isNull() && info.supportsCustomPageSizes();
}

int printerResolutionDpi(const QString& name, const QByteArray& settings)
{
    const QPrinterInfo info = printerInfo(name);
    if (info.isNull())
        return 0;
    PrinterPpd ppd;
    if (readPrinterPpd(info.printerName(), ppd)) {
        for (const PrinterOption& option : usableOptions(ppd, settings)) {
            if (option.keyword == QLatin1String("Resolution")) {
                if (const int dpi = resolutionChoiceDpi(option.choice); dpi > 0)
                    return dpi;
            }
        }
        const PpdOption* resolution = ppd.option(QStringLiteral("Resolution"));
        if (const int dpi = resolutionChoiceDpi(resolution ? resolution->defaultChoice : ppd.defaultResolution);
            dpi > 0)
            return dpi;
    }
    if (const int dpi = printerIppDefaultResolution(info.printerName()); dpi > 0)
        return dpi;
    // Never QPrinter::resolution(): at high resolution it reports 1200.
    const QList<int> supported = info.supportedResolutions();
    return supported.size() == 1 && supported.first() > 0 ? supported.first() : 0;
}

std::unique_ptr<QPrinter> makePrinter(const QString& name)
{
    const QPrinterInfo info = printerInfo(name);
    if (info.isNull())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::NativeFormat);
    // Otherwise the printer stays on A4 whatever the queue's paper.
    printer->setPageSize(info.defaultPageSize());
    return printer;
}

QPointF printerHardwareOffsetMm(QPrinter&)
{
    // Qt's CUPS engine hands CUPS a PDF whose origin is the paper corner;
    // CUPS places it on the paper itself.
    return {0, 0};
}

void applyPrinterSettings(QPrinter& printer, const QByteArray& settings)
{
    if (!nativePrinter(printer))
        return;
    PrinterPpd ppd;
    if (!readPrinterPpd(printer.printerName(), ppd))
        return;
    printer.printEngine()->setProperty(kCupsOptionsProperty, printerCupsOptions(usableOptions(ppd, settings)));
}

void selectPrinterPaper(QPrinter& printer, int paperId, const QSizeF& sizeMm, bool landscape)
{
    // The layout already holds the paper (number and orientation included):
    // the PDF's pages carry the orientation, the queue needs only the size.
    Q_UNUSED(paperId);
    Q_UNUSED(landscape);
    if (!nativePrinter(printer))
        return;
    QPrintEngine* engine = printer.printEngine();
    const QStringList current = engine->property(kCupsOptionsProperty).toStringList();
    QStringList options;
    for (qsizetype i = 0; i + 1 < current.size(); i += 2) {
        const QString& name = current.at(i);
        if (name == QLatin1String("PageSize") || name == QLatin1String("PageRegion") || name == QLatin1String("media"))
            continue;
        options << name << current.at(i + 1);
    }
    const QString choice = pageSizeChoice(printer, sizeMm);
    if (!choice.isEmpty())
        options << QStringLiteral("PageSize") << choice;
    engine->setProperty(kCupsOptionsProperty, options);
}

bool printerHasSettings(const QString& name)
{
    const QPrinterInfo info = printerInfo(name);
    PrinterPpd ppd;
    return !info.isNull() && readPrinterPpd(info.printerName(), ppd);
}

bool editPrinterSettings(const QString& name, QByteArray& settings, const QSizeF& paperMm, int paperId,
                         QWindow* parent, QString& error, PrinterPaper* chosenPaper,
                         const PrinterSettingsDialog& dialog)
{
    error.clear();
    const QPrinterInfo info = printerInfo(name);
    if (info.isNull()) {
        error = tx("Der Drucker ist nicht verfügbar.");
        return false;
    }
    const QString printer = info.printerName();
    if (cupsQueueName(printer).isEmpty()) {
        error = tx("Der Drucker konnte nicht geöffnet werden.");
        return false;
    }
    PrinterPpd ppd;
    if (!readPrinterPpd(printer, ppd) || !dialog) {
        error = tx("Der Druckertreiber stellt keine Eigenschaften bereit.");
        return false;
    }
    PrinterSettingsForm form = printerSettingsForm(printer, ppd, settings);
    setFormPaper(form, paperMm, paperId);
    if (!dialog(form, parent))
        return false;
    settings = printerSettingsFormBlob(form, ppd, settings);
    storePrinterSettings(printer, settings);
    if (chosenPaper)
        *chosenPaper = formPaper(form);
    return true;
}

} // namespace marvolect
