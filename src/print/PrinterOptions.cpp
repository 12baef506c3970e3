// The option-list form of driver settings and what of it a queue takes.

#include "PrinterDriver_p.h"
#include "PrinterSettings.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace marvolect {

// Sorting by keyword makes equal hashes give the same list whatever QHash's iteration order is, so
// blobs built from equal options are byte-equal; keywords cannot repeat because they were hash
// keys.
PrinterOptions printerOptionList(const QHash<QString, QString>& options)
{
    PrinterOptions list;
    list.reserve(options.size());
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        list.append({it.key(), it.value()});
    std::sort(list.begin(), list.end(),
              [](const PrinterOption& a, const PrinterOption& b) { return a.keyword < b.keyword; });
    return list;
}

// Only the JSON option-list form yields options; DEVMODE bytes give an empty list.
PrinterOptions printerOptionList(const QByteArray& settings)
{
    QByteArray devMode;
    QHash<QString, QString> options;
    splitPrinterSettings(settings, devMode, options);
    return printerOptionList(options);
}

// Alternating keyword and choice strings, the layout splitPrinterSettings reads back pair by pair.
QByteArray printerOptionBlob(const PrinterOptions& options)
{
    QJsonArray array;
    for (const PrinterOption& option : options) {
        array.append(option.keyword);
        array.append(option.choice);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// An option survives only when the PPD knows its keyword and accepts its choice; survivors keep
// the sorted order.
PrinterOptions usableOptions(const PrinterPpd& ppd, const QByteArray& settings)
{
    PrinterOptions usable;
    for (const PrinterOption& option : printerOptionList(settings)) {
        const PpdOption* known = ppd.option(option.keyword);
        if (known && known->accepts(option.choice))
            usable.append(option);
    }
    return usable;
}

// Settings without options return empty before any PPD is read; an unreadable PPD also gives an
// empty list.
PrinterOptions usableSettings(const QString& printer, const QByteArray& settings)
{
    const PrinterOptions options = printerOptionList(settings);
    PrinterPpd ppd;
    if (options.isEmpty() || !readPrinterPpd(printer, ppd))
        return {};
    return usableOptions(ppd, settings);
}

// A flat keyword, choice, keyword, choice list, the same pairing setCupsOption walks two at a
// time.
QStringList printerCupsOptions(const PrinterOptions& options)
{
    QStringList list;
    for (const PrinterOption& option : options)
        list << option.keyword << option.choice;
    return list;
}

} // namespace marvolect
