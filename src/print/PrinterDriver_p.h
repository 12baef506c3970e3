#pragma once
// Module-internal: the PPD of a CUPS queue as plain values, and the option
// list that driver settings hold.

#include <QByteArray>
#include <QPrintEngine>
#include <QHash>
#include <QSizeF>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace marvolect {

struct PrinterOption
{
    QString keyword;
    QString choice;
    bool operator==(const PrinterOption&) const = default;
};
using PrinterOptions = QList<PrinterOption>;

struct PpdChoice
{
    QString keyword;
    QString text;
};

// The one number a custom option ("*CustomFoo True" with one
// "*ParamCustomFoo") takes; chosen as "Custom.<number>".
struct PpdCustomParameter
{
    enum class Type { None, Integer, Real, Points };
    Type type = Type::None;
    QString name;
    QString text;
    double minimum = 0;
    double maximum = 0;
};

struct PpdOption
{
    QString keyword;
    QString text;
    QString group; // display text of the PPD group holding it
    QString defaultChoice;
    QList<PpdChoice> choices;
    PpdCustomParameter custom; // Type::None without a numeric custom value

    const PpdChoice* choice(const QString& keyword) const;
    // A listed choice, or "Custom.<number>" within the custom parameter's range.
    bool accepts(const QString& choice) const;
    // The number of a "Custom.<number>" choice the option accepts.
    bool customValue(const QString& choice, double& value) const;
};

struct PrinterPpd
{
    QList<PpdOption> options; // in the order of the PPD's groups
    QString defaultResolution; // "DefaultResolution", also for a PPD without the option

    // PPD keywords are case-sensitive.
    const PpdOption* option(const QString& keyword) const;
};

// The PPD of a queue ("name" or "name/instance"); false for an unknown
// queue, a raw queue without PPD, or a PPD that cannot be read.
bool readPrinterPpd(const QString& printer, PrinterPpd& ppd);

// Copies the PPD of a queue to `path`; false for an unknown or raw queue.
bool savePrinterPpd(const QString& printer, const QString& path);

// Sets `change` over `options` (the queue's defaults below them) and adds
// the changes the PPD's constraints then need; the result is sorted by
// keyword. False, leaving `options` unchanged, when the constraints cannot
// be resolved or the PPD cannot be read.
bool resolvePpdConflicts(const QString& printer, PrinterOptions& options, const PrinterOption& change);

// The IPP "printer-resolution-default" in vertical dots per inch, 0 when
// the queue reports none.
int printerIppDefaultResolution(const QString& printer);

// The job defaults of a queue (its "-default" attributes set with
// `lpadmin -o`, and the standard ones cupsd adds to every job) as CUPS
// option names and values, in the server's order; empty for an unknown
// queue. cupsd gives them to each job that does not set them itself.
QList<std::pair<QByteArray, QByteArray>> cupsQueueJobDefaults(const QString& printer);

// The queue part of a printer name as CUPS knows it, empty when the name
// cannot be a CUPS queue.
QByteArray cupsQueueName(const QString& printer);

// The options of a blob, sorted by keyword; empty for DEVMODE bytes.
PrinterOptions printerOptionList(const QByteArray& settings);
PrinterOptions printerOptionList(const QHash<QString, QString>& options);
// The JSON array form of an option list, as stored.
QByteArray printerOptionBlob(const PrinterOptions& options);
// The options whose keyword is an option of the PPD with a listed choice.
PrinterOptions usableOptions(const PrinterPpd& ppd, const QByteArray& settings);
PrinterOptions usableSettings(const QString& printer, const QByteArray& settings);

// The form of a queue's options with the settings' choices over the defaults.
struct PrinterSettingsForm;
struct PrinterPaper;
PrinterSettingsForm printerSettingsForm(const QString& printer, const PrinterPpd& ppd, const QByteArray& settings);
// Opens the form on the label's paper: the paper of that number, else one of
// that size, else a custom size when the queue takes one.
void setFormPaper(PrinterSettingsForm& form, const QSizeF& paperMm, int paperId);
// The option list of an accepted form: what differs from the defaults and
// what the settings named, the paper aside.
QByteArray printerSettingsFormBlob(const PrinterSettingsForm& form, const PrinterPpd& ppd, const QByteArray& settings);
// The paper the form's page size names; no paper for an unlisted one.
PrinterPaper formPaper(PrinterSettingsForm& form);

// Qt's CUPS print engine keeps the job's CUPS options under this key.
inline constexpr auto kCupsOptionsProperty = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The print engine property of Qt's CUPS engine holding the job's options
// as name, value, name, value, ...
QStringList printerCupsOptions(const PrinterOptions& options);

} // namespace marvolect
