/*
 * Keeps per-printer values in the program's QSettings under one group, with each printer in a
 * subgroup keyed by its encoded name. That subgroup also stores the plain name, so
 * allStoredPrinterSettings can report real printer names. Driver settings are stored as Base64,
 * while print width and offsets are stored as numbers clamped on write; offsets are clamped again
 * on read. printerPrintWidth combines a width detected from the printer's paper list with a stored
 * user width. splitPrinterSettings and joinPrinterSettings convert a label's blob between the JSON
 * option list and opaque DEVMODE bytes.
 */
#include "PrinterSettings.h"

#include "PrinterDriver.h"
#include "PrinterDriver_p.h"

#include "language/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPrinterInfo>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace marvolect {
namespace {

// These stored key names are what existing settings are found under; renaming one orphans values
// already written.
const QString kGroup = QStringLiteral("Druckertreiber");
const QString kPrinterKey = QStringLiteral("Drucker");
const QString kSettingsKey = QStringLiteral("Einstellungen");
const QString kWidthKey = QStringLiteral("Druckbreite");
const QString kOffsetXKey = QStringLiteral("VersatzX");
const QString kOffsetYKey = QStringLiteral("VersatzY");

constexpr double kMinimumPrintWidthMm = 1;
constexpr double kMaximumPrintWidthMm = 1250;
constexpr double kMaximumOffsetMm = 50;

// Each caller opens its own QSettings, and changes made through it are written when it goes out of
// scope.
QSettings settingsStore()
{
    return programSettings();
}

// The printer's subgroup: its UTF-8 name in URL-safe Base64 (any printer
// name becomes a valid key without '/' or '=').
QString settingsKey(const QString& name)
{
    // For example, the name "a" encodes to "YQ" and gives the key "Druckertreiber/YQ"; the
    // URL-safe alphabet uses '-' and '_' instead of '+' and '/'.
    return kGroup + u'/'
        + QString::fromLatin1(name.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray decodedSettings(const QVariant& value)
{
    // A missing value or a value that is not Base64 decodes to an empty array, which callers treat
    // as no settings.
    return QByteArray::fromBase64(value.toByteArray());
}

double clampOffset(double value)
{
    return std::clamp(value, -kMaximumOffsetMm, kMaximumOffsetMm);
}

double round1(double value)
{
    // Rounds to 0.1, e.g. 123.456 gives 1234.56, then 1235, then 123.5.
    return std::round(value * 10) / 10;
}

} // namespace

void storePrinterSettings(const QString& name, const QByteArray& settings)
{
    if (name.isEmpty())
        return;
    QSettings store = settingsStore();
    // Removing the whole subgroup also drops the stored print width and offset of that printer.
    if (settings.isEmpty()) {
        store.remove(settingsKey(name));
        return;
    }
    store.beginGroup(settingsKey(name));
    // The plain name is stored alongside because the subgroup key cannot be decoded here;
    // allStoredPrinterSettings relies on it.
    store.setValue(kPrinterKey, name);
    store.setValue(kSettingsKey, settings.toBase64());
}

QByteArray storedPrinterSettings(const QString& name)
{
    if (name.isEmpty())
        return {};
    // Reads the value through a full path, so no group has to be opened.
    return decodedSettings(settingsStore().value(settingsKey(name) + u'/' + kSettingsKey));
}

QHash<QString, QByteArray> allStoredPrinterSettings()
{
    QHash<QString, QByteArray> result;
    QSettings store = settingsStore();
    store.beginGroup(kGroup);
    const QStringList groups = store.childGroups();
    for (const QString& group : groups) {
        const QString name = store.value(group + u'/' + kPrinterKey).toString();
        const QByteArray settings = decodedSettings(store.value(group + u'/' + kSettingsKey));
        // Subgroups that only hold a width or an offset, or lack the plain name, are left out.
        if (!name.isEmpty() && !settings.isEmpty())
            result.insert(name, settings);
    }
    return result;
}

void storePrinterPrintWidthMm(const QString& name, double widthMm)
{
    if (name.isEmpty())
        return;
    QSettings store = settingsStore();
    store.beginGroup(settingsKey(name));
    // The negated comparison also catches NaN, which removes the width instead of storing it.
    if (!(widthMm > 0)) {
        store.remove(kWidthKey);
        return;
    }
    store.setValue(kPrinterKey, name);
    // Example: 2000 is stored as 1250 and 0.5 as 1.
    store.setValue(kWidthKey, std::clamp(widthMm, kMinimumPrintWidthMm, kMaximumPrintWidthMm));
}

PrinterPrintWidth printerPrintWidth(const QString& name)
{
    PrinterPrintWidth result;
    // The lookup always uses the resolved printer name, so an empty name reads the default
    // printer's stored width.
    const QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return result;
    const QString printer = info.printerName();
    // CUPS has no device context to measure the printable width on: the
    // width comes from the paper list.
    const QSizeF largest = printerMaximumPaper(printer);
    double widest = 0;
    for (const PrinterPaper& paper : printerPapers(printer))
        widest = std::max(widest, paper.width);
    double detected = 0;
    // Example: with a largest paper 210 mm wide, a widest listed paper of 200 mm passes the 85%
    // test (178.5) and gives 200.0, while 150 mm gives 0. Without a usable maximum, the widest
    // listed width is rounded.
    if (widest <= 0)
        detected = 0;
    else if (largest.width() > 0 && largest.height() > 0)
        detected = widest < 0.85 * largest.width() ? 0 : round1(std::min(widest, largest.width()));
    else
        detected = round1(widest);
    const double stored = settingsStore().value(settingsKey(printer) + u'/' + kWidthKey, 0.0).toDouble();
    result.detectedPrintWidth = detected;
    // The stored width decides on its own; a stored width overrides even a detected width of 0.
    result.userPrintWidth = stored > 0;
    result.printWidth = stored > 0 ? stored : detected;
    return result;
}

QPointF printerUserOffsetMm(const QString& name)
{
    if (name.isEmpty())
        return {};
    QSettings store = settingsStore();
    store.beginGroup(settingsKey(name));
    // Clamped on read as well, so values edited outside the program still land within -50..50 mm.
    return {clampOffset(store.value(kOffsetXKey, 0.0).toDouble()),
            clampOffset(store.value(kOffsetYKey, 0.0).toDouble())};
}

void storePrinterUserOffsetMm(const QString& name, const QPointF& offsetMm)
{
    if (name.isEmpty())
        return;
    QSettings store = settingsStore();
    store.beginGroup(settingsKey(name));
    // The name is written even when the offset is being cleared, leaving the subgroup's Drucker
    // entry in place.
    store.setValue(kPrinterKey, name);
    // Only an exact (0, 0) forgets the offset; a tiny non-zero offset is stored.
    if (offsetMm.x() == 0 && offsetMm.y() == 0) {
        store.remove(kOffsetXKey);
        store.remove(kOffsetYKey);
        return;
    }
    store.setValue(kOffsetXKey, clampOffset(offsetMm.x()));
    store.setValue(kOffsetYKey, clampOffset(offsetMm.y()));
}

void splitPrinterSettings(const QByteArray& blob, QByteArray& devMode, QHash<QString, QString>& options)
{
    devMode.clear();
    options.clear();
    // Only a blob starting with '[' is tried as JSON; one that does not parse as an array falls
    // through and is kept as DEVMODE bytes.
    if (blob.startsWith('[')) {
        const QJsonDocument json = QJsonDocument::fromJson(blob);
        if (json.isArray()) {
            const QJsonArray array = json.array();
            // Reads pairs: a trailing odd element is ignored, non-string elements become empty
            // strings, and a repeated key keeps its last value.
            for (qsizetype i = 1; i < array.size(); i += 2)
                options.insert(array.at(i - 1).toString(), array.at(i).toString());
            return;
        }
    }
    devMode = blob;
}

QByteArray joinPrinterSettings(const QByteArray& devMode, const QHash<QString, QString>& options)
{
    // The options are what a queue here takes; DEVMODE bytes from Windows
    // are never applied. So a label's options win, also beside DEVMODE
    // bytes (which the label itself keeps), or the label would print with
    // the queue's defaults.
    if (options.isEmpty())
        return devMode;
    // Any options replace the DEVMODE bytes in the returned blob; the bytes are returned only when
    // there are no options.
    return printerOptionBlob(printerOptionList(options));
}

} // namespace marvolect
