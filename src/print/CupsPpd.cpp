// Every PPD call of the program lives here. libcups marks its PPD functions
// deprecated, yet CUPS queues with drivers are described by PPDs only.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "PrinterDriver_p.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <cmath>
#include <memory>

#include <unistd.h>

namespace marvolect {
namespace {

// Driver PPDs with long paper lists stay below 1 MiB; a PPD this large is
// not a driver's.
constexpr qint64 kPpdFileLimit = 16 * 1024 * 1024;

// The copy libcups makes of a queue's PPD (a temporary file or a link to
// the server's copy); removed when done.
class TemporaryPpd
{
public:
    // A null path from libcups becomes an empty array, which both the destructor and fetchPpd read
    // as "no copy".
    explicit TemporaryPpd(const char* path) : path(path ? QByteArray(path) : QByteArray()) {}
    ~TemporaryPpd()
    {
        // There is nothing to unlink when libcups returned no file.
        if (!path.isEmpty())
            ::unlink(path.constData());
    }
    // A copy would unlink the same file twice.
    TemporaryPpd(const TemporaryPpd&) = delete;
    TemporaryPpd& operator=(const TemporaryPpd&) = delete;

    QByteArray path;
};

struct PpdClose
{
    // Lets PpdFile release the parsed PPD with ppdClose when it leaves scope, on every return
    // path.
    void operator()(ppd_file_t* file) const { ppdClose(file); }
};
using PpdFile = std::unique_ptr<ppd_file_t, PpdClose>;

QString text(const char* value)
{
    return QString::fromUtf8(value);
}

// The single numeric parameter of a custom option; none for options with
// several parameters (the page size) or texts.
PpdCustomParameter customParameter(ppd_file_t* file, const char* keyword)
{
    PpdCustomParameter parameter;
    ppd_coption_t* custom = ppdFindCustomOption(file, keyword);
    ppd_cparam_t* first = custom ? ppdFirstCustomParam(custom) : nullptr;
    // The parameter is returned as built when the option has no custom form, or has more than one
    // parameter.
    if (!first || ppdNextCustomParam(custom))
        return parameter;
    // Each case reads the union member that matches the parameter type, so the limits are read as
    // the kind of number they are stored as.
    switch (first->type) {
    case PPD_CUSTOM_INT:
        parameter.type = PpdCustomParameter::Type::Integer;
        parameter.minimum = first->minimum.custom_int;
        parameter.maximum = first->maximum.custom_int;
        break;
    case PPD_CUSTOM_REAL:
        parameter.type = PpdCustomParameter::Type::Real;
        parameter.minimum = first->minimum.custom_real;
        parameter.maximum = first->maximum.custom_real;
        break;
    case PPD_CUSTOM_POINTS:
        parameter.type = PpdCustomParameter::Type::Points;
        parameter.minimum = first->minimum.custom_points;
        parameter.maximum = first->maximum.custom_points;
        break;
    // Text, password and other non-numeric kinds end here, with no name or limits filled in.
    default:
        return parameter;
    }
    parameter.name = text(first->name);
    parameter.text = text(first->text);
    return parameter;
}

void collectOptions(ppd_file_t* file, const ppd_group_t& group, QList<PpdOption>& options)
{
    // Depth first, so the options of a group come before those of its subgroups.
    for (int i = 0; i < group.num_options; ++i) {
        const ppd_option_t& source = group.options[i];
        PpdOption option;
        option.keyword = text(source.keyword);
        option.text = text(source.text);
        // For an option from a subgroup, this is the subgroup's own text, not the top group's.
        option.group = text(group.text);
        option.defaultChoice = text(source.defchoice);
        for (int c = 0; c < source.num_choices; ++c)
            option.choices.append({text(source.choices[c].choice), text(source.choices[c].text)});
        // Looked up by keyword in the whole file, so the custom form is found whichever group
        // holds the option.
        option.custom = customParameter(file, source.keyword);
        options.append(option);
    }
    for (int i = 0; i < group.num_subgroups; ++i)
        collectOptions(file, group.subgroups[i], options);
}

} // namespace

// Linear scan; the pointer is into choices and is only good while this option's choice list stays
// unchanged.
const PpdChoice* PpdOption::choice(const QString& name) const
{
    for (const PpdChoice& entry : choices) {
        if (entry.keyword == name)
            return &entry;
    }
    return nullptr;
}

bool PpdOption::customValue(const QString& name, double& value) const
{
    // A custom value needs a numeric parameter, the "Custom." prefix and a "Custom" entry among
    // the PPD's choices.
    if (custom.type == PpdCustomParameter::Type::None || !name.startsWith(QLatin1String("Custom.")) || !choice(QStringLiteral("Custom")))
        return false;
    bool ok = false;
    // Skips the seven characters of "Custom.": "Custom.12" gives "12".
    const QString number = name.mid(7);
    // For an integer parameter, "12.5" fails because toInt rejects fractions; the other types
    // accept any decimal number.
    value = custom.type == PpdCustomParameter::Type::Integer ? number.toInt(&ok, 10) : number.toDouble(&ok);
    return ok && std::isfinite(value) && value >= custom.minimum && value <= custom.maximum;
}

bool PpdOption::accepts(const QString& name) const
{
    double value = 0;
    // value is only scratch space for customValue.
    return choice(name) || customValue(name, value);
}

const PpdOption* PrinterPpd::option(const QString& keyword) const
{
    // If a keyword occurs more than once, the first match in collection order is returned.
    for (const PpdOption& entry : options) {
        if (entry.keyword == keyword)
            return &entry;
    }
    return nullptr;
}

namespace {

// The local copy of a queue's PPD when it is a file of a driver's size;
// null for an unknown or raw queue.
std::unique_ptr<TemporaryPpd> fetchPpd(const QString& printer)
{
    const QByteArray queue = cupsQueueName(printer);
    // An empty queue name means the printer is not a known CUPS queue, and no request is sent.
    if (queue.isEmpty())
        return nullptr;
    // Wrapped before any check, so the fetched file is unlinked on each early return below.
    auto copy = std::make_unique<TemporaryPpd>(cupsGetPPD2(CUPS_HTTP_DEFAULT, queue.constData()));
    if (copy->path.isEmpty())
        return nullptr;
    const QFileInfo info(QFile::decodeName(copy->path));
    // Non-regular files and anything above kPpdFileLimit are refused before parsing.
    if (!info.isFile() || info.size() > kPpdFileLimit)
        return nullptr;
    return copy;
}

// Opens the PPD of a queue; null for an unknown or raw queue.
PpdFile openPpd(const QString& printer)
{
    const std::unique_ptr<TemporaryPpd> copy = fetchPpd(printer);
    // The temporary copy is unlinked as this function returns; by then ppdOpenFile has parsed it
    // into memory.
    return copy ? PpdFile(ppdOpenFile(copy->path.constData())) : nullptr;
}

struct CupsOptions
{
    int count = 0;
    cups_option_t* options = nullptr;

    CupsOptions() = default;
    CupsOptions(const CupsOptions&) = delete;
    CupsOptions& operator=(const CupsOptions&) = delete;
    // Frees the option array on scope exit, including the early return after a failed conflict
    // resolution.
    ~CupsOptions() { cupsFreeOptions(count, options); }
};

} // namespace

bool readPrinterPpd(const QString& printer, PrinterPpd& ppd)
{
    // Cleared first, so a failed read leaves no options from an earlier printer.
    ppd = {};
    const PpdFile file = openPpd(printer);
    if (!file)
        return false;
    for (int i = 0; i < file->num_groups; ++i)
        collectOptions(file.get(), file->groups[i], ppd.options);
    // defaultResolution stays empty when the PPD has no DefaultResolution.
    if (const ppd_attr_t* resolution = ppdFindAttr(file.get(), "DefaultResolution", nullptr))
        ppd.defaultResolution = text(resolution->value);
    return true;
}

bool savePrinterPpd(const QString& printer, const QString& path)
{
    const std::unique_ptr<TemporaryPpd> copy = fetchPpd(printer);
    QFile source(copy ? QFile::decodeName(copy->path) : QString());
    if (!copy || !source.open(QIODevice::ReadOnly))
        return false;
    // Reading one byte past the limit tells an oversized file from one exactly at the limit, even
    // if the file grew after fetchPpd checked its size.
    const QByteArray bytes = source.read(kPpdFileLimit + 1);
    if (bytes.isEmpty() || bytes.size() > kPpdFileLimit)
        return false;
    // QSaveFile writes to a temporary file and renames it only on commit, so a failed write leaves
    // any existing file at path untouched.
    QSaveFile target(path);
    return target.open(QIODevice::WriteOnly) && target.write(bytes) == bytes.size() && target.commit();
}

bool resolvePpdConflicts(const QString& printer, PrinterOptions& options, const PrinterOption& change)
{
    const PpdFile file = openPpd(printer);
    if (!file)
        return false;
    // Marks the defaults first and the current selections over them, so the conflict check sees
    // the full set the job would use.
    ppdMarkDefaults(file.get());
    CupsOptions marked;
    for (const PrinterOption& option : options)
        marked.count = cupsAddOption(option.keyword.toUtf8().constData(), option.choice.toUtf8().constData(),
                                     marked.count, &marked.options);
    cupsMarkOptions(file.get(), marked.count, marked.options);
    // Filled with the change and whatever its constraints require.
    CupsOptions changes;
    if (!cupsResolveConflicts(file.get(), change.keyword.toUtf8().constData(), change.choice.toUtf8().constData(),
                              &changes.count, &changes.options))
        return false;
    // Starts from the caller's options and overlays what libcups returned, so untouched keywords
    // are kept and changed ones replaced; options is only assigned on success.
    QHash<QString, QString> result;
    for (const PrinterOption& option : options)
        result.insert(option.keyword, option.choice);
    for (int i = 0; i < changes.count; ++i)
        result.insert(text(changes.options[i].name), text(changes.options[i].value));
    options = printerOptionList(result);
    return true;
}

} // namespace marvolect
