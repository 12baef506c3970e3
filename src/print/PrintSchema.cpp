// Reading Print Schema documents: capabilities and tickets, streamed in one
// pass with the namespace prefixes declared so far.

#include "PrinterFeatures_p.h"

#include <QXmlStreamReader>

namespace marvolect {
namespace {

// Declarations are only ever added: a prefix declared again replaces the earlier one for the rest
// of the document, and none is dropped at its element's end.
void declareNamespaces(const QXmlStreamReader& reader, QHash<QString, QString>& namespaces)
{
    const QXmlStreamNamespaceDeclarations declarations = reader.namespaceDeclarations();
    for (const QXmlStreamNamespaceDeclaration& declaration : declarations)
        namespaces.insert(declaration.prefix().toString(), declaration.namespaceUri().toString());
}

QString nameAttribute(const QXmlStreamReader& reader)
{
    return reader.attributes().value(QLatin1String("name")).toString();
}

// The part of a qualified name after its first ':' (all of it without one).
QString localPart(const QString& qualifiedName)
{
    const qsizetype colon = qualifiedName.indexOf(u':');
    return colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
}

// Inside an option, DisplayName names the option added last. Unreadable MinValue or MaxValue text
// gives 0, and a Multiple of "0", "-3" or "x" gives a step of 1.
void applyProperty(SchemaFeature& feature, const QString& property, const QString& text, bool inOption)
{
    if (property == QLatin1String("DisplayName")) {
        if (!inOption)
            feature.displayName = text;
        else if (!feature.optionLabels.isEmpty())
            feature.optionLabels.last() = text;
    } else if (property == QLatin1String("MinValue") || property == QLatin1String("MaxValue")) {
        bool ok = false;
        const int value = text.toInt(&ok, 10);
        (property == QLatin1String("MinValue") ? feature.minimum : feature.maximum) = ok ? value : 0;
    } else if (property == QLatin1String("Multiple")) {
        const int value = text.toInt();
        feature.step = value > 1 ? value : 1;
    }
}

} // namespace

// With "psk" mapped to U, "psk:Copies" becomes "{U}Copies"; an undeclared prefix gives "{}Copies";
// a name without a colon comes back unchanged.
QString expandedName(const QString& qualifiedName, const QHash<QString, QString>& namespaces)
{
    const qsizetype colon = qualifiedName.indexOf(u':');
    if (colon < 0)
        return qualifiedName;
    return QStringLiteral("{%1}%2").arg(namespaces.value(qualifiedName.left(colon)), qualifiedName.mid(colon + 1));
}

SchemaFeatures readCapabilities(const QByteArray& xml)
{
    SchemaFeatures features;
    // A document over the limit gives an empty result without being read.
    if (xml.size() > kPrintSchemaDocumentLimit)
        return features;
    QXmlStreamReader reader(xml);
    QHash<QString, QString> namespaces;
    // The root element has depth 1, so features are its children at depth 2.
    int depth = 0;
    int featureDepth = 0; // 0: no current feature
    QString optionKey;
    QString property;
    int propertyDepth = 0; // 0: no current property
    while (!reader.atEnd() && !reader.hasError()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const int d = ++depth;
            declareNamespaces(reader, namespaces);
            const QStringView name = reader.name();
            if ((name == QLatin1String("Feature") || name == QLatin1String("ParameterDef")) && d == 2
                && featureDepth == 0) {
                SchemaFeature feature;
                feature.parameter = name == QLatin1String("ParameterDef");
                features.append({expandedName(nameAttribute(reader), namespaces), feature});
                featureDepth = d;
                continue;
            }
            if (featureDepth == 0)
                continue;
            // features.last() is the current feature, because featureDepth is set only right after
            // one is appended.
            SchemaFeature& feature = features.last().second;
            // Only an option directly inside the feature; its label starts as the name without
            // prefix until a DisplayName replaces it.
            if (name == QLatin1String("Option") && d - 1 == featureDepth) {
                const QString optionName = nameAttribute(reader);
                optionKey = expandedName(optionName, namespaces);
                feature.optionKeys.append(optionKey);
                feature.optionLabels.append(localPart(optionName));
            } else if (name == QLatin1String("Property")
                       && (d - 1 == featureDepth || (d == featureDepth + 2 && !optionKey.isEmpty()))) {
                property = localPart(nameAttribute(reader));
                propertyDepth = d;
            } else if (name == QLatin1String("Value") && propertyDepth > 0 && d - 1 == propertyDepth) {
                // readElementText stops the loop through hasError if the Value holds child
                // elements.
                const QString text = reader.readElementText();
                depth = d - 1; // the end element went with the text
                applyProperty(feature, property, text, !optionKey.isEmpty());
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const int d = depth;
            const QStringView name = reader.name();
            // Any Option end clears the current option, whatever its depth.
            if (name == QLatin1String("Option"))
                optionKey.clear();
            if (name == QLatin1String("Property") && d == propertyDepth) {
                property.clear();
                propertyDepth = 0;
            }
            // Once the feature's element closes, options and properties are ignored until the next
            // top-level feature.
            if (d == featureDepth)
                featureDepth = 0;
            depth = d - 1;
        }
    }
    return features;
}

// Keys come from depth-2 Feature or ParameterInit elements and values from their depth-3 Option
// name or Value text; for a key given twice, the later value wins.
QHash<QString, QString> readTicketValues(const QByteArray& xml)
{
    QHash<QString, QString> values;
    if (xml.size() > kPrintSchemaDocumentLimit)
        return values;
    QXmlStreamReader reader(xml);
    QHash<QString, QString> namespaces;
    int depth = 0;
    QString key;
    while (!reader.atEnd() && !reader.hasError()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const int d = ++depth;
            declareNamespaces(reader, namespaces);
            const QStringView name = reader.name();
            if (d == 2 && (name == QLatin1String("Feature") || name == QLatin1String("ParameterInit"))) {
                key = expandedName(nameAttribute(reader), namespaces);
            } else if (d == 3 && !key.isEmpty()) {
                if (name == QLatin1String("Option")) {
                    values.insert(key, expandedName(nameAttribute(reader), namespaces));
                } else if (name == QLatin1String("Value")) {
                    values.insert(key, reader.readElementText());
                    // The end element of Value went with its text, so the depth returns to the
                    // feature's level by hand.
                    depth = 2;
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Closing a depth-2 element ends its key, so depth-3 elements of other top-level
            // elements add nothing.
            if (depth == 2)
                key.clear();
            --depth;
        }
    }
    return values;
}

} // namespace marvolect
