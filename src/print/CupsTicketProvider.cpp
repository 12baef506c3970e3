// Driver features of a CUPS queue: its PPD options written as Print Schema
// documents, and changes merged under the PPD's constraints.

#include "PrinterDriver_p.h"
#include "PrinterFeatures_p.h"

#include <QXmlStreamWriter>

namespace marvolect {
namespace {

const QString kSchemaNamespace =
    QStringLiteral("http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework");

// The paper is chosen per page by the output and stored with the label.
bool paperOption(const QString& keyword)
{
    return keyword == QLatin1String("PageSize") || keyword == QLatin1String("PageRegion");
}

void writeDisplayName(QXmlStreamWriter& xml, const QString& text)
{
    xml.writeStartElement(kSchemaNamespace, QStringLiteral("Property"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("psf:DisplayName"));
    xml.writeTextElement(kSchemaNamespace, QStringLiteral("Value"), text);
    xml.writeEndElement();
}

QString ppdName(const QString& keyword)
{
    return QStringLiteral("ppd:") + keyword;
}

// The PPD keyword of an expanded name in our namespace, empty otherwise.
QString ppdKeyword(const QString& expanded)
{
    const QString prefix = u'{' + kPpdNamespace + u'}';
    return expanded.startsWith(prefix) ? expanded.mid(prefix.size()) : QString();
}

class CupsTicketProvider : public PrintTicketProvider
{
public:
    bool open(const QString& name) override
    {
        printer = name;
        return readPrinterPpd(name, ppd);
    }

    QByteArray capabilities(const QByteArray&) override
    {
        QByteArray document;
        QXmlStreamWriter xml(&document);
        startDocument(xml, QStringLiteral("PrintCapabilities"));
        for (const PpdOption& option : ppd.options) {
            if (paperOption(option.keyword))
                continue;
            xml.writeStartElement(kSchemaNamespace, QStringLiteral("Feature"));
            xml.writeAttribute(QStringLiteral("name"), ppdName(option.keyword));
            writeDisplayName(xml, option.text.isEmpty() ? option.keyword : option.text);
            for (const PpdChoice& choice : option.choices) {
                xml.writeStartElement(kSchemaNamespace, QStringLiteral("Option"));
                xml.writeAttribute(QStringLiteral("name"), ppdName(choice.keyword));
                writeDisplayName(xml, choice.text.isEmpty() ? choice.keyword : choice.text);
                xml.writeEndElement();
            }
            xml.writeEndElement();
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
            const QString choice = chosen.value(option.keyword, option.defaultChoice);
            if (paperOption(option.keyword) || choice.isEmpty())
                continue;
            xml.writeStartElement(kSchemaNamespace, QStringLiteral("Feature"));
            xml.writeAttribute(QStringLiteral("name"), ppdName(option.keyword));
            xml.writeEmptyElement(kSchemaNamespace, QStringLiteral("Option"));
            xml.writeAttribute(QStringLiteral("name"), ppdName(choice));
            xml.writeEndElement();
        }
        xml.writeEndDocument();
        return document;
    }

    bool merge(const QByteArray& settings, const QByteArray& delta, QByteArray& merged, QString& message) override
    {
        message.clear();
        const QHash<QString, QString> changes = readTicketValues(delta);
        if (changes.isEmpty())
            return false;
        PrinterOptions options = usableOptions(ppd, settings);
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            const PrinterOption change{ppdKeyword(it.key()), ppdKeyword(it.value())};
            const PpdOption* option = ppd.option(change.keyword);
            if (!option || paperOption(change.keyword) || !option->choice(change.choice)
                || !resolvePpdConflicts(printer, options, change))
                return false;
        }
        merged = printerOptionBlob(options);
        return true;
    }

private:
    static void startDocument(QXmlStreamWriter& xml, const QString& root)
    {
        xml.writeStartDocument();
        xml.writeNamespace(kSchemaNamespace, QStringLiteral("psf"));
        xml.writeNamespace(kPpdNamespace, QStringLiteral("ppd"));
        xml.writeStartElement(kSchemaNamespace, root);
        xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    }

    QString printer;
    PrinterPpd ppd;
};

} // namespace

std::unique_ptr<PrintTicketProvider> makeCupsTicketProvider()
{
    return std::make_unique<CupsTicketProvider>();
}

} // namespace marvolect
