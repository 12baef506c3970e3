#pragma once
// Module-internal: the driver-neutral feature logic (Print Schema documents
// read and written by us) and the provider that stands for a driver.

#include "PrinterFeatures.h"

#include <QHash>
#include <QPair>

#include <memory>

namespace marvolect {

// Capabilities documents and tickets above this size are not read at all
// (real ones stay far below; a larger one would only cost memory).
inline constexpr qint64 kPrintSchemaDocumentLimit = 32 * 1024 * 1024;

// What a driver answers, in Print Schema documents.
class PrintTicketProvider
{
public:
    virtual ~PrintTicketProvider() = default;
    // False when the printer has no driver features to offer.
    virtual bool open(const QString& printer) = 0;
    // The capabilities document for a ticket (the driver's defaults for an empty one).
    virtual QByteArray capabilities(const QByteArray& ticket) = 0;
    // The job ticket in effect for driver settings; empty when there is none.
    virtual QByteArray ticket(const QByteArray& settings) = 0;
    // Merges a delta ticket into the settings. False with the driver's
    // message (empty when it gave none) when it refuses the change.
    virtual bool merge(const QByteArray& settings, const QByteArray& delta, QByteArray& merged, QString& message) = 0;
};

// The provider over a CUPS queue's PPD.
std::unique_ptr<PrintTicketProvider> makeCupsTicketProvider();

// The namespace the CUPS provider names PPD keywords and choices in.
inline const QString kPpdNamespace = QStringLiteral("urn:marvolect-vyx:ppd");

struct SchemaFeature
{
    QString displayName;
    QStringList optionKeys;
    QStringList optionLabels;
    bool parameter = false;
    int minimum = 0;
    int maximum = 0;
    int step = 1;
};
using SchemaFeatures = QList<QPair<QString, SchemaFeature>>;

// "prefix:local" -> "{URI}local" with the prefix's declared URI (empty when
// undeclared); a name without ':' stays as it is.
QString expandedName(const QString& qualifiedName, const QHash<QString, QString>& namespaces);
// The features and parameters of a capabilities document, in document order.
SchemaFeatures readCapabilities(const QByteArray& xml);
// Expanded feature or parameter name -> option name or parameter value.
QHash<QString, QString> readTicketValues(const QByteArray& xml);
bool interestingFeature(const QString& localName, const QString& displayName);
// The delta ticket that sets `key` to `value`.
QByteArray printTicketDelta(const QString& key, const QString& value);

QList<PrinterFeature> printerFeatures(PrintTicketProvider& provider, const QString& name,
                                      const QByteArray& settings, bool all);
bool setPrinterFeature(PrintTicketProvider& provider, const QString& name, QByteArray& settings,
                       const QString& key, const QString& value, QString& error);

} // namespace marvolect
