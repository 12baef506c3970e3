// The driver's settings dialog on CUPS: the queue's PPD options as a form,
// changed under the PPD's constraints, and what the accepted form means for
// the stored option list and the paper.

#include "PrinterDriver.h"
#include "PrinterDriver_p.h"
#include "language/Translation.h"

#include <QPageSize>
#include <QPrinterInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace marvolect {
namespace {

// Sizes within this distance are the same paper (the PPD's sizes are whole points).
constexpr double kSamePaperMm = 0.5;

// Compares both sides within half a millimetre, e.g. 210.3 × 296.8 matches 210 × 297.
bool samePaper(const QSizeF& a, double width, double height)
{
    return std::abs(a.width() - width) <= kSamePaperMm && std::abs(a.height() - height) <= kSamePaperMm;
}

// PageRegion follows PageSize; the form shows the page size only.
bool hiddenOption(const QString& keyword)
{
    return keyword == QLatin1String("PageRegion");
}

// The paper goes with the label, not with the driver settings.
bool paperOption(const QString& keyword)
{
    return keyword == QLatin1String("PageSize") || keyword == QLatin1String("PageRegion");
}

QString millimetres(double value)
{
    // Rounds to 0.01 mm and prints without trailing zeros, e.g. 62.004 gives "62" and 29.5 gives
    // "29.5".
    return QString::number(std::round(value * 100) / 100, 'g', 10);
}

double round1(double value)
{
    return std::round(value * 10) / 10;
}

// "Custom.WxH" with a unit (points without one) in millimetres; false for
// any other choice.
bool customPaperSize(const QString& choice, QSizeF& sizeMm)
{
    // Compiled once; each dimension allows up to six digits before and after an optional decimal
    // point.
    static const QRegularExpression pattern(
        QStringLiteral("^Custom\\.(\\d{1,6}(?:\\.\\d{1,6})?)x(\\d{1,6}(?:\\.\\d{1,6})?)(mm|cm|in|ft|m|pt)?$"));
    const QRegularExpressionMatch match = pattern.match(choice);
    if (!match.hasMatch())
        return false;
    const QString unit = match.captured(3);
    // An empty unit capture falls to the last factor, points: "Custom.288x432" gives 288 × 25.4 /
    // 72 = 101.6 mm by 152.4 mm.
    const double factor = unit == QLatin1String("mm") ? 1
                          : unit == QLatin1String("cm") ? 10
                          : unit == QLatin1String("m")  ? 1000
                          : unit == QLatin1String("in") ? 25.4
                          : unit == QLatin1String("ft") ? 304.8
                                                        : 25.4 / 72;
    sizeMm = QSizeF(match.captured(1).toDouble() * factor, match.captured(2).toDouble() * factor);
    // A zero dimension such as "Custom.0x10mm" matches the pattern but is still refused.
    return sizeMm.width() > 0 && sizeMm.height() > 0;
}

// Settings with an empty current choice are left out of the list handed to conflict resolution.
PrinterOptions currentOptions(const PrinterSettingsForm& form)
{
    PrinterOptions options;
    for (const PrinterSetting& setting : form.settings) {
        if (!setting.current.isEmpty())
            options.append({setting.keyword, setting.current});
    }
    return options;
}

// Returns the first setting with that keyword, or null when the form has none.
PrinterSetting* findSetting(PrinterSettingsForm& form, const QString& keyword)
{
    for (PrinterSetting& setting : form.settings) {
        if (setting.keyword == keyword)
            return &setting;
    }
    return nullptr;
}

} // namespace

// Each shown setting starts at the stored choice when the PPD accepts it, else at the PPD default.
// PageRegion and options without choices are skipped, and the custom parameter decides whether the
// setting is numeric and its range.
PrinterSettingsForm printerSettingsForm(const QString& printer, const PrinterPpd& ppd, const QByteArray& settings)
{
    QHash<QString, QString> chosen;
    for (const PrinterOption& option : usableOptions(ppd, settings))
        chosen.insert(option.keyword, option.choice);
    PrinterSettingsForm form;
    form.printer = printer;
    for (const PpdOption& option : ppd.options) {
        if (hiddenOption(option.keyword) || option.choices.isEmpty())
            continue;
        PrinterSetting setting;
        setting.keyword = option.keyword;
        // Falls back to the keyword when the PPD gives no text, so every setting and choice has a
        // label.
        setting.text = option.text.isEmpty() ? option.keyword : option.text;
        setting.group = option.group;
        for (const PpdChoice& choice : option.choices)
            setting.choices.append({choice.keyword, choice.text.isEmpty() ? choice.keyword : choice.text});
        setting.current = chosen.value(option.keyword, option.defaultChoice);
        setting.numeric = option.custom.type != PpdCustomParameter::Type::None;
        setting.integer = option.custom.type == PpdCustomParameter::Type::Integer;
        setting.minimum = option.custom.minimum;
        setting.maximum = option.custom.maximum;
        form.settings.append(setting);
    }
    return form;
}

// Does nothing without a PageSize setting or without a positive paper size; the current choice
// then stays as it was.
void setFormPaper(PrinterSettingsForm& form, const QSizeF& paperMm, int paperId)
{
    PrinterSetting* pageSize = findSetting(form, QStringLiteral("PageSize"));
    if (!pageSize || !(paperMm.width() > 0 && paperMm.height() > 0))
        return;
    const QPrinterInfo info = QPrinterInfo::printerInfo(form.printer);
    QList<QPageSize> sizes;
    // Only sizes the printer reports whose key is also a PageSize choice in the form are
    // candidates.
    for (const QPageSize& size : info.supportedPageSizes()) {
        if (pageSize->choices.end()
            != std::find_if(pageSize->choices.begin(), pageSize->choices.end(),
                            [&](const PrinterSettingChoice& choice) { return choice.keyword == size.key(); }))
            sizes.append(size);
    }
    // The paper of that number first, then one of the label's size either way round.
    for (const QPageSize& size : sizes) {
        // A positive paper number wins over size matching; 0 or less skips this pass.
        if (paperId >= 1 && size.windowsId() == paperId) {
            pageSize->current = size.key();
            return;
        }
    }
    for (const QPageSize& size : sizes) {
        const QSizeF mm = size.size(QPageSize::Millimeter);
        // Either orientation counts, so a 100 × 150 label matches a 150 × 100 paper.
        if (samePaper(mm, paperMm.width(), paperMm.height()) || samePaper(mm, paperMm.height(), paperMm.width())) {
            pageSize->current = size.key();
            return;
        }
    }
    // With no listed match, a custom size is used only when the printer supports one, e.g. 62 ×
    // 29.5 mm gives "Custom.62x29.5mm"; otherwise the current choice is kept.
    if (info.supportsCustomPageSizes())
        pageSize->current =
            QStringLiteral("Custom.%1x%2mm").arg(millimetres(paperMm.width()), millimetres(paperMm.height()));
}

bool changePrinterSetting(PrinterSettingsForm& form, const QString& keyword, const QString& choice, QString& error)
{
    error.clear();
    PrinterSetting* setting = findSetting(form, keyword);
    PrinterPpd ppd;
    // The PPD is read again on every change, so a PPD that can no longer be read refuses every
    // change.
    const PpdOption* option = readPrinterPpd(form.printer, ppd) ? ppd.option(keyword) : nullptr;
    QSizeF customSize;
    // A custom PageSize value is allowed only when the PPD offers a "Custom" choice and the value
    // parses to a positive size.
    const bool customPaper = keyword == QLatin1String("PageSize") && option
                             && option->choice(QStringLiteral("Custom")) && customPaperSize(choice, customSize);
    PrinterOptions options = currentOptions(form);
    // Every refusal gives the same message, and the form is untouched because nothing has been
    // written back yet.
    if (!setting || !option || !(option->accepts(choice) || customPaper)
        || !resolvePpdConflicts(form.printer, options, {keyword, choice})) {
        error = tx("Der Druckertreiber hat die Einstellung abgelehnt.");
        return false;
    }
    // Each option in the list after resolvePpdConflicts is copied into the setting with its
    // keyword, so any other settings it changed follow.
    for (const PrinterOption& resolved : options) {
        if (PrinterSetting* changed = findSetting(form, resolved.keyword))
            changed->current = resolved.choice;
    }
    return true;
}

// PageSize and PageRegion are never stored, and choices the PPD does not accept are dropped.
QByteArray printerSettingsFormBlob(const PrinterSettingsForm& form, const PrinterPpd& ppd, const QByteArray& settings)
{
    QHash<QString, QString> given;
    for (const PrinterOption& option : usableOptions(ppd, settings))
        given.insert(option.keyword, option.choice);
    QHash<QString, QString> options;
    for (const PrinterSetting& setting : form.settings) {
        const PpdOption* option = ppd.option(setting.keyword);
        if (!option || paperOption(setting.keyword) || !option->accepts(setting.current))
            continue;
        // A setting at the PPD default is stored only when the old settings already held it. A
        // default the user chose explicitly stays pinned, while untouched defaults keep following
        // the driver.
        if (setting.current != option->defaultChoice || given.contains(setting.keyword))
            options.insert(setting.keyword, setting.current);
    }
    return printerOptionBlob(printerOptionList(options));
}

// A custom size returns number 0, no name and the size rounded to 0.1 mm. Otherwise the Qt page
// size with the current key is found, then the listed paper with the same name; no match gives an
// empty paper.
PrinterPaper formPaper(PrinterSettingsForm& form)
{
    const PrinterSetting* pageSize = findSetting(form, QStringLiteral("PageSize"));
    if (!pageSize)
        return {};
    QSizeF custom;
    if (customPaperSize(pageSize->current, custom))
        return {0, QString(), round1(custom.width()), round1(custom.height())};
    for (const QPageSize& size : QPrinterInfo::printerInfo(form.printer).supportedPageSizes()) {
        if (size.key() != pageSize->current)
            continue;
        for (const PrinterPaper& listed : printerPapers(form.printer)) {
            if (listed.name == size.name())
                return listed;
        }
    }
    return {};
}

} // namespace marvolect
