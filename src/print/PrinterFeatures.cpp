// Listing and changing driver features through a print-ticket provider.

#include "PrinterFeatures_p.h"

#include "PrinterSettings.h"
#include "language/Translation.h"

#include <QRegularExpression>

namespace marvolect {
namespace {

// Parameters with more values than this make no usable choice list.
constexpr qint64 kMaximumParameterSteps = 200;

// "{namespace}local" -> (namespace, local); a name without braces has no namespace.
QPair<QString, QString> splitExpandedName(const QString& name)
{
    // The namespace is the text between the leading brace and the first '}', the rest is the local
    // name: "{ns}Darkness" gives close 3, then ("ns", "Darkness"); a name without the leading
    // brace or without '}' comes back whole with an empty namespace.
    const qsizetype close = name.indexOf(u'}');
    if (!name.startsWith(u'{') || close < 0)
        return {QString(), name};
    return {name.mid(1, close - 1), name.mid(close + 1)};
}

// Names and namespaces go into quoted XML attributes, so &, <, > and " must be escaped.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

// A feature counts as one a label printer is adjusted by when either name contains one of these
// English or German stems, ignoring case: "PageMediaType" matches through "media ?type".
bool interestingFeature(const QString& localName, const QString& displayName)
{
    static const QRegularExpression pattern(
        QStringLiteral("dark|temperat|heat|hitze|dunkel|dichte|schw[äa]rz|intensit|speed|geschwind|dither|raster|"
                       "halbton|cut|schneid|schnitt|media ?type|medientyp|medienart|print ?mode|druckmodus|tear|"
                       "abrei|peel|spend"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(localName).hasMatch() || pattern.match(displayName).hasMatch();
}

// The delta names only one feature, bound to prefix f: a '#' key becomes a ParameterInit with an
// integer value (non-numeric text gives 0), any other key becomes a Feature whose option value is
// split into its own namespace under prefix o.
QByteArray printTicketDelta(const QString& key, const QString& value)
{
    const bool parameter = key.startsWith(u'#');
    const auto [featureNamespace, featureName] = splitExpandedName(parameter ? key.mid(1) : key);
    QString ticket = QStringLiteral(
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><psf:PrintTicket "
                         "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:f=\"%1\"")
                         .arg(escaped(featureNamespace));
    if (parameter) {
        ticket += QStringLiteral(" version=\"1\"><psf:ParameterInit name=\"f:%1\"><psf:Value "
                                 "xsi:type=\"xsd:integer\">%2</psf:Value></psf:ParameterInit></psf:PrintTicket>")
                      .arg(escaped(featureName))
                      .arg(value.toInt());
    } else {
        const auto [optionNamespace, optionName] = splitExpandedName(value);
        ticket += QStringLiteral(" xmlns:o=\"%1\" version=\"1\"><psf:Feature name=\"f:%2\"><psf:Option "
                                 "name=\"o:%3\"/></psf:Feature></psf:PrintTicket>")
                      .arg(escaped(optionNamespace), escaped(featureName), escaped(optionName));
    }
    return ticket.toUtf8();
}

QList<PrinterFeature> printerFeatures(PrintTicketProvider& provider, const QString& name,
                                      const QByteArray& settings, bool all)
{
    QList<PrinterFeature> list;
    if (name.isEmpty() || !provider.open(name))
        return list;
    // The capabilities are asked for the ticket that the current settings make, so they can depend
    // on these settings.
    const QByteArray ticket = provider.ticket(settings);
    const QByteArray capabilities = provider.capabilities(ticket);
    if (capabilities.isEmpty())
        return list;
    // Current values are keyed by expanded name, the same key the capabilities use, so the lookup
    // below needs no conversion.
    const QHash<QString, QString> current = readTicketValues(ticket);
    const SchemaFeatures features = readCapabilities(capabilities);
    for (const auto& [expanded, schema] : features) {
        const qsizetype close = expanded.indexOf(u'}');
        const QString local = close < 0 ? expanded : expanded.mid(close + 1);
        const QString display = schema.displayName.isEmpty() ? local : schema.displayName;
        if (!all && !interestingFeature(local, display))
            continue;
        PrinterFeature feature;
        if (schema.parameter) {
            // A range that is empty or has too many steps makes no usable list: 0..30 with step 1
            // is 30 steps and is kept; 0..1000 with step 1 is 1000 steps, above 200, and is
            // skipped.
            if (schema.minimum >= schema.maximum
                || (qint64(schema.maximum) - schema.minimum) / schema.step > kMaximumParameterSteps)
                continue;
            // The '#' prefix is what makes printTicketDelta write a ParameterInit instead of a
            // Feature option.
            feature.key = u'#' + expanded;
            // Every step from minimum up to maximum becomes one choice: 0..30 with step 5 gives 0,
            // 5, …, 30, seven values that also serve as their labels.
            for (qint64 value = schema.minimum; value <= schema.maximum; value += schema.step)
                feature.values.append(QString::number(value));
            feature.labels = feature.values;
        } else {
            // A feature with fewer than two options leaves nothing to choose.
            if (schema.optionKeys.size() < 2)
                continue;
            feature.key = expanded;
            feature.values = schema.optionKeys;
            feature.labels = schema.optionLabels;
        }
        feature.name = display;
        feature.current = current.value(expanded);
        list.append(feature);
    }
    return list;
}

bool setPrinterFeature(PrintTicketProvider& provider, const QString& name, QByteArray& settings,
                       const QString& key, const QString& value, QString& error)
{
    error.clear();
    if (name.isEmpty() || !provider.open(name)) {
        error = tx("Der Druckertreiber stellt keine Druckereinstellungen bereit.");
        return false;
    }
    QByteArray merged;
    QString message;
    // The provider lays the one-feature delta over the ticket of the current settings; its own
    // message wins over the generic one.
    if (!provider.merge(settings, printTicketDelta(key, value), merged, message)) {
        error = message.isEmpty() ? tx("Der Druckertreiber hat die Einstellung abgelehnt.") : message;
        return false;
    }
    // An empty result is a failure even when the merge reported success, so `settings` is never
    // replaced with nothing.
    if (merged.isEmpty()) {
        error = tx("Der Druckertreiber konnte die Einstellung nicht übernehmen.");
        return false;
    }
    // Only a failure carries a text: callers take any text as a failure.
    settings = merged;
    // Storing follows the update, so the stored settings and the caller's `settings` stay the same
    // bytes.
    storePrinterSettings(name, merged);
    return true;
}

// An empty name returns at once without making a provider.
QList<PrinterFeature> printerFeatures(const QString& name, const QByteArray& settings, bool all)
{
    if (name.isEmpty())
        return {};
    const std::unique_ptr<PrintTicketProvider> provider = makeCupsTicketProvider();
    return printerFeatures(*provider, name, settings, all);
}

// No name check here: the overload taking a provider turns an empty name into an error message.
bool setPrinterFeature(const QString& name, QByteArray& settings, const QString& key, const QString& value,
                       QString& error)
{
    const std::unique_ptr<PrintTicketProvider> provider = makeCupsTicketProvider();
    return setPrinterFeature(*provider, name, settings, key, value, error);
}

} // namespace marvolect
