// The driver-neutral feature logic on handwritten Print Schema documents:
// reading capabilities and tickets, which features are listed, the delta
// tickets sent, and what a change stores.

#include "print/PrinterFeatures_p.h"
#include "print/PrinterSettings.h"
#include "testmain.h"

using namespace marvolect;

namespace {

// Checks the Print Schema feature logic without a driver. document, schemaProperty and parameter
// build small capability and ticket XML, and FakeProvider plays the driver: it returns preset
// documents, records every call in order, and merges by returning a preset result.
// readCapabilities, readTicketValues, printTicketDelta, expandedName and interestingFeature are
// called directly. printerFeatures is exercised through the provider, and setPrinterFeature is
// checked for what it stores. init clears the user-scope settings before each slot, so settings
// stored by one row cannot reach another.
const QString kPsf = QStringLiteral("http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework");

// Wraps body in a psf root element named by root, declaring the psf namespace, with extra
// declarations placed before version.
QByteArray document(const char* root, const QString& body, const QString& declarations = QString())
{
    // %1 occurs twice, so the opening and closing tags match. A multi-argument arg replaces in one
    // pass, so a %2 inside body or declarations stays literal.
    return QStringLiteral("<?xml version=\"1.0\"?><psf:%1 xmlns:psf=\"%2\" %3 version=\"1\">%4</psf:%1>")
        .arg(QLatin1String(root), kPsf, declarations, body)
        .toUtf8();
}

// Produces a psf-prefixed Property holding one Value, the form used here for DisplayName,
// MinValue, MaxValue and Multiple.
QString schemaProperty(const char* name, const QString& value)
{
    return QStringLiteral("<psf:Property name=\"psf:%1\"><psf:Value>%2</psf:Value></psf:Property>")
        .arg(QLatin1String(name), value);
}

// The name is written as given, so callers pass it already prefixed, as in x:Speed.
QString parameter(const QString& name, const QString& properties)
{
    return QStringLiteral("<psf:ParameterDef name=\"%1\">%2</psf:ParameterDef>").arg(name, properties);
}

// Each override appends a line naming the call and its input to calls, so slots can check both
// order and arguments.
class FakeProvider : public PrintTicketProvider
{
public:
    QByteArray capabilitiesDocument;
    QByteArray ticketDocument;
    // This is what open returns; false makes the provider unusable.
    bool opens = true;
    // Decides whether merge succeeds.
    bool accepts = true;
    // Returned as the merged settings on success; an empty value tests a merge that succeeds with
    // nothing.
    QByteArray mergeResult = R"(["Darkness","25"])";
    // Copied into message on every merge, whether accepted or not.
    QString driverMessage;
    QStringList calls;

    bool open(const QString& printer) override
    {
        calls << QStringLiteral("open ") + printer;
        return opens;
    }
    QByteArray capabilities(const QByteArray& ticket) override
    {
        calls << QStringLiteral("capabilities ") + QString::fromUtf8(ticket);
        return capabilitiesDocument;
    }
    QByteArray ticket(const QByteArray& settings) override
    {
        calls << QStringLiteral("ticket ") + QString::fromUtf8(settings);
        return ticketDocument;
    }
    // merged is written only on acceptance, so a refused merge leaves the caller's buffer
    // untouched.
    bool merge(const QByteArray& settings, const QByteArray& delta, QByteArray& merged, QString& message) override
    {
        calls << QStringLiteral("merge ") + QString::fromUtf8(settings) + u' ' + QString::fromUtf8(delta);
        message = driverMessage;
        if (accepts)
            merged = mergeResult;
        return accepts;
    }
};

// Collects feature keys in list order, so comparisons also check ordering.
QStringList keys(const QList<PrinterFeature>& features)
{
    QStringList list;
    for (const PrinterFeature& feature : features)
        list << feature.key;
    return list;
}

} // namespace

class TestPrinterFeatures : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings(QSettings::defaultFormat(), QSettings::UserScope, "MarvolectVyx", "MarvolectVyx-Qt").clear(); }

    // Names become {namespace URI}local. An undeclared prefix gives empty braces, and a name
    // without a prefix stays as it is.
    void expandedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expanded");
        QTest::newRow("declared prefix") << "x:High" << "{urn:x}High";
        QTest::newRow("undeclared prefix") << "y:High" << "{}High";
        QTest::newRow("no prefix") << "High" << "High";
        // Only the first colon splits, so a:b remains the local part.
        QTest::newRow("first colon splits") << "x:a:b" << "{urn:x}a:b";
        // A URI containing %2 must come through literally rather than be substituted.
        QTest::newRow("URI holding %2") << "p:Low" << "{urn:%2}Low";
    }
    void expandedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expanded);
        const QHash<QString, QString> namespaces{{"x", "urn:x"}, {"p", "urn:%2"}};
        QCOMPARE(expandedName(name, namespaces), expanded);
    }

    void capabilitiesAreReadByTheirStructure()
    {
        const QString body =
            // Display names of the feature and of an option; one inside a
            // scored property is not an option's name.
            "<psf:Feature name=\"x:Darkness\">" + schemaProperty("DisplayName", "Schwärzung")
            + "<psf:Option name=\"x:Low\">" + schemaProperty("DisplayName", "Hell") + "</psf:Option>"
            + "<psf:Option name=\"x:High\"><psf:ScoredProperty name=\"psf:Level\">" + schemaProperty("DisplayName", "Deep")
            + "</psf:ScoredProperty></psf:Option>"
            + "<psf:Feature name=\"x:Nested\"><psf:Option name=\"x:A\"/><psf:Option name=\"x:B\"/></psf:Feature>"
            + "</psf:Feature>"
            // A prefix declared later holds for everything read afterwards.
            + "<psf:Feature name=\"y:Media\" xmlns:x=\"urn:later\"><psf:Option name=\"x:Plain\"/>"
              "<psf:Option name=\"Bare\"/></psf:Feature>"
            + "<psf:Feature name=\"x:Single\"><psf:Option name=\"x:Only\"/></psf:Feature>"
            + "<psf:Other><psf:Feature name=\"x:TooDeep\"/></psf:Other>"
            + parameter("x:Speed", schemaProperty("MinValue", "2") + schemaProperty("MaxValue", "x") + schemaProperty("Multiple", "3"));
        const SchemaFeatures features =
            readCapabilities(document("PrintCapabilities", body, "xmlns:x=\"urn:x\""));
        // Only four top-level features are read. Nested inside Darkness and TooDeep under
        // psf:Other are skipped.
        QCOMPARE(features.size(), 4);
        QCOMPARE(features[0].first, "{urn:x}Darkness");
        QCOMPARE(features[0].second.displayName, "Schwärzung");
        QCOMPARE(features[0].second.optionKeys, (QStringList{"{urn:x}Low", "{urn:x}High"}));
        // High's DisplayName sits inside a ScoredProperty, so High falls back to its local name as
        // label.
        QCOMPARE(features[0].second.optionLabels, (QStringList{"Hell", "High"}));
        QVERIFY(!features[0].second.parameter);
        // The prefix y is never declared, giving empty braces.
        QCOMPARE(features[1].first, "{}Media");
        QCOMPARE(features[1].second.optionKeys, (QStringList{"{urn:later}Plain", "Bare"}));
        QCOMPARE(features[1].second.optionLabels, (QStringList{"Plain", "Bare"}));
        // The xmlns:x on Media still holds for the later Single feature.
        QCOMPARE(features[2].first, "{urn:later}Single");
        // The same applies to the Speed parameter.
        QCOMPARE(features[3].first, "{urn:later}Speed");
        QVERIFY(features[3].second.parameter);
        QCOMPARE(features[3].second.minimum, 2);
        // MaxValue "x" is not a number and reads as 0.
        QCOMPARE(features[3].second.maximum, 0);
        QCOMPARE(features[3].second.step, 3);
    }

    void brokenDocumentsKeepWhatWasRead()
    {
        // The document breaks off inside an unclosed Option and lacks the root's closing tag.
        const QByteArray xml = document("PrintCapabilities",
                                        "<psf:Feature name=\"A\"><psf:Option name=\"a\"/><psf:Option name=\"b\"/>"
                                        "</psf:Feature><psf:Feature name=\"B\"><psf:Option")
                                   .replace("</psf:PrintCapabilities>", "");
        const SchemaFeatures features = readCapabilities(xml);
        // Both A and B are kept. A keeps both of its options, read before the break.
        QCOMPARE(features.size(), 2);
        QCOMPARE(features[0].second.optionKeys, (QStringList{"a", "b"}));
        // Input that is not XML at all gives no features, and an empty ticket gives no values.
        QVERIFY(readCapabilities("not xml").isEmpty());
        QVERIFY(readTicketValues(QByteArray()).isEmpty());
    }

    void parametersListBoundedValues_data()
    {
        QTest::addColumn<QString>("properties");
        // The count column is the number of listed values.
        QTest::addColumn<int>("count"); // 0: not listed
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // 1..30 gives 30 values.
        QTest::newRow("1..30") << schemaProperty("MinValue", "1") + schemaProperty("MaxValue", "30") << 30 << "1" << "30";
        QTest::newRow("0..200, 201 values") << schemaProperty("MinValue", "0") + schemaProperty("MaxValue", "200") << 201 << "0"
                                            << "200";
        // 0..200 gives 201 values and is listed, but 0..201 would give 202 and is not.
        QTest::newRow("0..201 not listed") << schemaProperty("MinValue", "0") + schemaProperty("MaxValue", "201") << 0 << ""
                                           << "";
        // With step 5, 0..1000 gives 1000 / 5 + 1 = 201 values.
        QTest::newRow("0..1000 step 5") << schemaProperty("MinValue", "0") + schemaProperty("MaxValue", "1000")
                + schemaProperty("Multiple", "5")
                                        << 201 << "0" << "1000";
        // Equal bounds give a single value, which is not listed.
        QTest::newRow("equal bounds") << schemaProperty("MinValue", "4") + schemaProperty("MaxValue", "4") << 0 << "" << "";
        // A step of 0 acts as 1, giving 1, 2 and 3.
        QTest::newRow("multiple 0") << schemaProperty("MinValue", "1") + schemaProperty("MaxValue", "3") + schemaProperty("Multiple", "0")
                                    << 3 << "1" << "3";
        // A negative step also acts as 1.
        QTest::newRow("multiple -3") << schemaProperty("MinValue", "1") + schemaProperty("MaxValue", "3")
                + schemaProperty("Multiple", "-3")
                                     << 3 << "1" << "3";
        // Values stop at the last step within the maximum: -5, -1, 3, because 7 would pass 6.
        QTest::newRow("step beyond the maximum") << schemaProperty("MinValue", "-5") + schemaProperty("MaxValue", "6")
                + schemaProperty("Multiple", "4")
                                                 << 3 << "-5" << "3";
        // Counting the values over the full int range must not overflow; the range is far too
        // large to list.
        QTest::newRow("full int range") << schemaProperty("MinValue", "-2147483648") + schemaProperty("MaxValue", "2147483647")
                                        << 0 << "" << "";
    }
    void parametersListBoundedValues()
    {
        QFETCH(QString, properties);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        FakeProvider provider;
        provider.capabilitiesDocument = document("PrintCapabilities", parameter("x:Speed", properties),
                                                 "xmlns:x=\"urn:x\"");
        provider.ticketDocument = document("PrintTicket",
                                           "<psf:ParameterInit name=\"x:Speed\"><psf:Value>3</psf:Value>"
                                           "</psf:ParameterInit>",
                                           "xmlns:x=\"urn:x\"");
        // Empty settings with the last argument true, the form that also lists features a false
        // call leaves out.
        const QList<PrinterFeature> features = printerFeatures(provider, "p", {}, true);
        QCOMPARE(features.size(), count ? 1 : 0);
        if (!count)
            return;
        const PrinterFeature& feature = features.first();
        // Parameter keys carry a leading # before the expanded name.
        QCOMPARE(feature.key, "#{urn:x}Speed");
        QCOMPARE(feature.name, "Speed");
        QCOMPARE(feature.values.size(), count);
        QCOMPARE(feature.values.first(), first);
        QCOMPARE(feature.values.last(), last);
        // Parameter values double as their labels.
        QCOMPARE(feature.labels, feature.values);
        // The current value comes from the ticket's ParameterInit of 3.
        QCOMPARE(feature.current, "3");
    }

    void labelPrinterFeatures_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("interesting");
        // A feature counts as interesting by its local name or by its display name, in either
        // letter case and with umlauts.
        QTest::newRow("media type") << "PageMediaType" << "" << true;
        // Copies are not listed.
        QTest::newRow("copies") << "JobCopiesAllDocuments" << "Kopien" << false;
        QTest::newRow("display name") << "ZX12" << "Druckgeschwindigkeit" << true;
        QTest::newRow("upper case") << "DARKNESS" << "" << true;
        QTest::newRow("umlaut") << "Level" << "Schwärzung" << true;
        QTest::newRow("upper-case umlaut") << "Level" << "SCHWÄRZUNG" << true;
        QTest::newRow("print mode with space") << "x" << "Print Mode" << true;
        // Resolution is not listed, even under that display name.
        QTest::newRow("resolution") << "Resolution" << "Resolution" << false;
    }
    void labelPrinterFeatures()
    {
        QFETCH(QString, local);
        QFETCH(QString, display);
        QFETCH(bool, interesting);
        QCOMPARE(interestingFeature(local, display), interesting);
    }

    void listingTakesCurrentValuesFromTheTicket()
    {
        FakeProvider provider;
        const QString two = "<psf:Option name=\"x:Low\"/><psf:Option name=\"x:High\"/>";
        provider.capabilitiesDocument = document(
            "PrintCapabilities",
            "<psf:Feature name=\"x:Darkness\">" + two + "</psf:Feature>" + "<psf:Feature name=\"x:Collate\">" + two
                + "</psf:Feature>" + "<psf:Feature name=\"x:Cutter\"><psf:Option name=\"x:On\"/></psf:Feature>"
                + "<psf:Feature name=\"x:Level\">" + schemaProperty("DisplayName", "Druckgeschwindigkeit") + two
                + "</psf:Feature>",
            "xmlns:x=\"urn:x\"");
        provider.ticketDocument = document("PrintTicket",
                                           "<psf:Feature name=\"x:Darkness\"><psf:Option name=\"x:Low\"/>"
                                           "</psf:Feature>",
                                           "xmlns:x=\"urn:x\"");
        // Darkness and Level are listed. Collate is left out by the false flag, and Cutter has
        // only one option.
        const QList<PrinterFeature> chosen = printerFeatures(provider, "p", R"(["a","1"])", false);
        QCOMPARE(keys(chosen), (QStringList{"{urn:x}Darkness", "{urn:x}Level"}));
        // The current value is the ticket's option as an expanded key.
        QCOMPARE(chosen[0].current, "{urn:x}Low");
        // Options without a display name are labelled with their local names.
        QCOMPARE(chosen[0].labels, (QStringList{"Low", "High"}));
        QCOMPARE(chosen[1].name, "Druckgeschwindigkeit");
        // Level is absent from the ticket, so it has no current value.
        QCOMPARE(chosen[1].current, QString());
        // The provider is opened first, then asked for the ticket of the given settings.
        QCOMPARE(provider.calls.mid(0, 2), (QStringList{"open p", R"(ticket ["a","1"])"}));
        // With true, Collate is listed as well, while single-option Cutter still is not.
        QCOMPARE(keys(printerFeatures(provider, "p", {}, true)),
                 (QStringList{"{urn:x}Darkness", "{urn:x}Collate", "{urn:x}Level"}));

        provider.calls.clear();
        // An empty printer name returns nothing without calling the provider at all.
        QVERIFY(printerFeatures(provider, QString(), {}, true).isEmpty());
        QVERIFY(provider.calls.isEmpty());
        // A provider that fails to open gives no features.
        provider.opens = false;
        QVERIFY(printerFeatures(provider, "p", {}, true).isEmpty());
    }

    void oversizedDocumentsReadAsEmpty()
    {
        FakeProvider provider;
        QByteArray xml = document("PrintCapabilities",
                                  "<psf:Feature name=\"Dark\"><psf:Option name=\"a\"/><psf:Option name=\"b\"/>"
                                  "</psf:Feature>");
        QCOMPARE(readCapabilities(xml).size(), 1);
        // 33 MiB of spaces before the feature make the same content too large. It then reads as
        // empty both through the provider and directly.
        xml.insert(xml.indexOf("<psf:Feature"), QByteArray(33 * 1024 * 1024, ' '));
        provider.capabilitiesDocument = xml;
        QVERIFY(printerFeatures(provider, "p", {}, true).isEmpty());
        QVERIFY(readTicketValues(xml).isEmpty());
    }

    void deltaTickets_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("ticket");
        // Each expected ticket declares psf, xsi, xsd and the feature's namespace under the prefix
        // f. An option's namespace is added as o only for option changes.
        const QString head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><psf:PrintTicket xmlns:psf=\"" + kPsf
            + "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:f=\"";
        QTest::newRow("option") << "{urn:f}Darkness" << "{urn:o}High"
                                << head + "urn:f\" xmlns:o=\"urn:o\" version=\"1\"><psf:Feature name=\"f:Darkness\">"
                                          "<psf:Option name=\"o:High\"/></psf:Feature></psf:PrintTicket>";
        const QString speed = "urn:f\" version=\"1\"><psf:ParameterInit name=\"f:Speed\"><psf:Value "
                              "xsi:type=\"xsd:integer\">%1</psf:Value></psf:ParameterInit></psf:PrintTicket>";
        // Parameter keys start with #, and the value is written as an xsd:integer.
        QTest::newRow("parameter") << "#{urn:f}Speed" << "7" << head + speed.arg(7);
        // A value that is not a number is written as 0.
        QTest::newRow("parameter not a number") << "#{urn:f}Speed" << "fast" << head + speed.arg(0);
        // Ampersand, angle brackets and quotes in URIs and names are written as XML entities.
        QTest::newRow("escaped") << "{urn:a&b}Mode\"" << "{urn:<o>}Fast"
                                 << head
                + "urn:a&amp;b\" xmlns:o=\"urn:&lt;o&gt;\" version=\"1\"><psf:Feature name=\"f:Mode&quot;\">"
                  "<psf:Option name=\"o:Fast\"/></psf:Feature></psf:PrintTicket>";
    }
    void deltaTickets()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, ticket);
        QCOMPARE(QString::fromUtf8(printTicketDelta(key, value)), ticket);
        // The ticket reads back as the change it stands for.
        const QHash<QString, QString> values = readTicketValues(printTicketDelta(key, value));
        QCOMPARE(values.size(), 1);
        // Reading the delta back gives one value, keyed by the feature without a parameter's
        // leading #.
        QCOMPARE(values.cbegin().key(), key.startsWith(u'#') ? key.mid(1) : key);
    }

    void changesAreStoredOnlyOnSuccess_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("accepts");
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("error");
        // An error column left empty means success.
        QTest::newRow("success") << true << true << QByteArray(R"(["Darkness","25"])") << "" << "";
        // A driver remark on success is no failure.
        QTest::newRow("success with a remark") << true << true << QByteArray(R"(["Darkness","25"])")
                                               << "Konflikt gelöst" << "";
        // A provider that does not open gives the message that no printer settings are available.
        QTest::newRow("no provider") << false << true << QByteArray() << ""
                                     << "Der Druckertreiber stellt keine Druckereinstellungen bereit.";
        // A refusal without driver words gives the generic refusal message.
        QTest::newRow("refused") << true << false << QByteArray() << ""
                                 << "Der Druckertreiber hat die Einstellung abgelehnt.";
        // On refusal the driver's own words replace the generic message.
        QTest::newRow("refused with the driver's words") << true << false << QByteArray() << "Unbekannt"
                                                         << "Unbekannt";
        // An accepted merge with an empty result still counts as failure.
        QTest::newRow("nothing merged") << true << true << QByteArray() << ""
                                        << "Der Druckertreiber konnte die Einstellung nicht übernehmen.";
    }
    void changesAreStoredOnlyOnSuccess()
    {
        QFETCH(bool, opens);
        QFETCH(bool, accepts);
        QFETCH(QByteArray, result);
        QFETCH(QString, message);
        QFETCH(QString, error);
        FakeProvider provider;
        provider.opens = opens;
        provider.accepts = accepts;
        provider.mergeResult = result;
        provider.driverMessage = message;
        const QByteArray before = R"(["Darkness","10"])";
        // Settings are stored first, so failures can be shown to keep them.
        storePrinterSettings("p", before);
        QByteArray settings = before;
        QString text = "stale";
        // The call returns true exactly when no error is expected. text is always overwritten, and
        // is empty on success even when the driver left a remark.
        QCOMPARE(setPrinterFeature(provider, "p", settings, "{urn:f}Darkness", "{urn:f}25", text), error.isEmpty());
        QCOMPARE(text, error);
        // On success settings hold the merged result; otherwise they keep their earlier value.
        QCOMPARE(settings, error.isEmpty() ? result : before);
        // The stored value always equals settings afterwards.
        QCOMPARE(storedPrinterSettings("p"), settings);
    }
};

MARVOLECT_TEST_MAIN(TestPrinterFeatures)
#include "tst_printer_features.moc"
