// Driver features of a CUPS queue: its PPD options written as Print Schema
// documents, and changes merged under the PPD's constraints.

#include "PrinterDriver_p.h"
#include "PrinterFeatures_p.h"

#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace marvolect {
namespace {

// The Print Schema framework namespace, which startDocument binds to the psf prefix.
const QString kSchemaNamespace =
    QStringLiteral("http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework");

// The paper is chosen per page by the output and stored with the label.
bool paperOption(const QString& keyword)
{
    // Both paper keywords are left out of capabilities, tickets and merges.
    return keyword == QLatin1String("PageSize") || keyword == QLatin1String("PageRegion");
}

QString ppdName(const QString& keyword)
{
    // The "ppd:" prefix matches the prefix that startDocument binds to kPpdNamespace.
    return QStringLiteral("ppd:") + keyword;
}

// A custom option's number is a parameter of its own, named as the PPD
// names its definition ("*CustomFoo").
QString parameterName(const QString& keyword)
{
    // The keyword "Darkness" gives "ppd:CustomDarkness".
    return ppdName(QStringLiteral("Custom") + keyword);
}

// Tickets carry integers; a real range is listed by the whole numbers in it.
QPair<int, int> parameterRange(const PpdCustomParameter& parameter)
{
    constexpr double limit = 2147483647.0;
    // The bounds round inward and are clamped to int range: a real range from 0.5 to 3.7 is listed
    // as 1 to 3.
    return {int(std::clamp(std::ceil(parameter.minimum), -limit, limit)),
            int(std::clamp(std::floor(parameter.maximum), -limit, limit))};
}

void writeProperty(QXmlStreamWriter& xml, const QString& name, const QString& value)
{
    xml.writeStartElement(kSchemaNamespace, QStringLiteral("Property"));
    // Property names are qualified with psf:, as in psf:DisplayName.
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("psf:") + name);
    xml.writeTextElement(kSchemaNamespace, QStringLiteral("Value"), value);
    xml.writeEndElement();
}

// The PPD keyword of an expanded name in our namespace, empty otherwise.
QString ppdKeyword(const QString& expanded)
{
    // An expanded name has the form "{namespace}local", so the prefix is the namespace in braces;
    // "{…}Duplex" in our namespace gives "Duplex".
    const QString prefix = u'{' + kPpdNamespace + u'}';
    return expanded.startsWith(prefix) ? expanded.mid(prefix.size()) : QString();
}

class CupsTicketProvider : public PrintTicketProvider
{
public:
    bool open(const QString& name) override
    {
        // The name is kept for resolvePpdConflicts in merge; a failed read leaves ppd empty, so
        // later documents list no options.
        printer = name;
        return readPrinterPpd(name, ppd);
    }

    QByteArray capabilities(const QByteArray&) override
    {
        QByteArray document;
        QXmlStreamWriter xml(&document);
        startDocument(xml, QStringLiteral("PrintCapabilities"));
        // Each non-paper option becomes a Feature with one Option per PPD choice; display names
        // fall back to the keyword when the PPD gives no text.
        for (const PpdOption& option : ppd.options) {
            if (paperOption(option.keyword))
                continue;
            xml.writeStartElement(kSchemaNamespace, QStringLiteral("Feature"));
            xml.writeAttribute(QStringLiteral("name"), ppdName(option.keyword));
            writeProperty(xml, QStringLiteral("DisplayName"), option.text.isEmpty() ? option.keyword : option.text);
            for (const PpdChoice& choice : option.choices) {
                xml.writeStartElement(kSchemaNamespace, QStringLiteral("Option"));
                xml.writeAttribute(QStringLiteral("name"), ppdName(choice.keyword));
                writeProperty(xml, QStringLiteral("DisplayName"), choice.text.isEmpty() ? choice.keyword : choice.text);
                xml.writeEndElement();
            }
            xml.writeEndElement();
            // The number of a custom option goes in a ParameterDef placed after the Feature, not
            // inside it.
            if (option.custom.type != PpdCustomParameter::Type::None) {
                const auto [minimum, maximum] = parameterRange(option.custom);
                xml.writeStartElement(kSchemaNamespace, QStringLiteral("ParameterDef"));
                xml.writeAttribute(QStringLiteral("name"), parameterName(option.keyword));
                const QString label = option.custom.text.isEmpty() ? option.custom.name : option.custom.text;
                // The name reads like "Darkness: Level": the option's text, then the parameter's
                // text or name.
                writeProperty(xml, QStringLiteral("DisplayName"),
                              QStringLiteral("%1: %2").arg(option.text.isEmpty() ? option.keyword : option.text,
                                                           label));
                writeProperty(xml, QStringLiteral("MinValue"), QString::number(minimum));
                writeProperty(xml, QStringLiteral("MaxValue"), QString::number(maximum));
                xml.writeEndElement();
            }
        }
        xml.writeEndDocument();
        return document;
    }

    QByteArray ticket(const QByteArray& settings) override
    {
        QHash<QString, QString> chosen;
        for (const PrinterOption& option : usableOptions(ppd, settings))
            chosen.insert(option.keyword, option.choice);
        QByteArray document;
        QXmlStreamWriter xml(&document);
        startDocument(xml, QStringLiteral("PrintTicket"));
        for (const PpdOption& option : ppd.options) {
            // The choice comes from settings if one is stored there, otherwise from the PPD
            // default; options with neither are left out.
            const QString choice = chosen.value(option.keyword, option.defaultChoice);
            if (paperOption(option.keyword) || choice.isEmpty())
                continue;
            double number = 0;
            // A stored "Custom.12" becomes Option ppd:Custom plus a ParameterInit with the value
            // "12".
            const bool custom = option.customValue(choice, number);
            xml.writeStartElement(kSchemaNamespace, QStringLiteral("Feature"));
            xml.writeAttribute(QStringLiteral("name"), ppdName(option.keyword));
            xml.writeEmptyElement(kSchemaNamespace, QStringLiteral("Option"));
            xml.writeAttribute(QStringLiteral("name"), ppdName(custom ? QStringLiteral("Custom") : choice));
            xml.writeEndElement();
            if (custom) {
                xml.writeStartElement(kSchemaNamespace, QStringLiteral("ParameterInit"));
                xml.writeAttribute(QStringLiteral("name"), parameterName(option.keyword));
                xml.writeTextElement(kSchemaNamespace, QStringLiteral("Value"), choice.mid(7));
                xml.writeEndElement();
            }
        }
        xml.writeEndDocument();
        return document;
    }

    bool merge(const QByteArray& settings, const QByteArray& delta, QByteArray& merged, QString& message) override
    {
        message.clear();
        const QHash<QString, QString> changes = readTicketValues(delta);
        // A delta with no readable values is refused.
        if (changes.isEmpty())
            return false;
        PrinterOptions options = usableOptions(ppd, settings);
        // Each change is checked and resolved against options as already updated by earlier
        // changes; one failing change fails the whole merge and leaves merged untouched.
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            const PrinterOption change = ticketChange(it.key(), it.value());
            const PpdOption* option = ppd.option(change.keyword);
            // Because of short-circuit evaluation, the conflict resolver, which opens the PPD
            // again, runs only for a change the PPD accepts.
            if (!option || paperOption(change.keyword) || !option->accepts(change.choice)
                || !resolvePpdConflicts(printer, options, change))
                return false;
        }
        merged = printerOptionBlob(options);
        return true;
    }

private:
    // An option's choice, or a custom option's number from its parameter.
    PrinterOption ticketChange(const QString& name, const QString& value) const
    {
        const QString keyword = ppdKeyword(name);
        // A name such as "CustomDarkness" that is not itself an option, but names an option with a
        // numeric custom parameter, becomes that option with the choice "Custom.<value>".
        if (!ppd.option(keyword) && keyword.startsWith(QLatin1String("Custom"))) {
            const PpdOption* option = ppd.option(keyword.mid(6));
            if (option && option->custom.type != PpdCustomParameter::Type::None)
                return {option->keyword, QStringLiteral("Custom.") + value};
        }
        // Otherwise the value is also an expanded name and is reduced to its choice keyword; a
        // value outside kPpdNamespace yields an empty choice.
        return {keyword, ppdKeyword(value)};
    }

    static void startDocument(QXmlStreamWriter& xml, const QString& root)
    {
        // Namespaces declared before the root element are written onto it, so every later element
        // can use the psf and ppd prefixes.
        xml.writeStartDocument();
        xml.writeNamespace(kSchemaNamespace, QStringLiteral("psf"));
        xml.writeNamespace(kPpdNamespace, QStringLiteral("ppd"));
        xml.writeStartElement(kSchemaNamespace, root);
        xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    }

    // Kept from open, because merge needs it to reopen the queue's PPD.
    QString printer;
    PrinterPpd ppd;
};

} // namespace

std::unique_ptr<PrintTicketProvider> makeCupsTicketProvider()
{
    return std::make_unique<CupsTicketProvider>();
}

} // namespace marvolect
