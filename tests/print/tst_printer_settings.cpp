// The per-printer store (driver settings, user print width, user offset) and
// the two halves of a label's printer-settings blob.

#include "print/PrinterSettings.h"
#include "testmain.h"

#include <QSettings>

using namespace marvolect;

namespace {

// Opens the user-scope store under these organisation and application names, so the tests can read
// and write the raw keys behind the API.
QSettings store()
{
    return QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("MarvolectVyx"),
                     QStringLiteral("MarvolectVyx-Qt"));
}

// Each printer's group is "Druckertreiber/" plus the UTF-8 name in URL-safe Base64 without '='
// padding. For example "a" (one byte) encodes to "YQ==" and is kept as "YQ". QSettings treats '/'
// as a group separator, so no raw name could contain it safely.
QString printerGroup(const QString& name)
{
    return QStringLiteral("Druckertreiber/")
        + QString::fromLatin1(name.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

class TestPrinterSettings : public QObject
{
    Q_OBJECT

private slots:
    // Clears the whole store, so each allKeys() and allStoredPrinterSettings() check sees only
    // what that test wrote.
    void init() { store().clear(); }

    void settingsRoundTripPerExactName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("thermal");
        QTest::newRow("spaces and case") << QStringLiteral("Zebra ZD 420 (Lager)");
        // UTF-8 bytes whose standard Base64 holds '+' and '/'.
        QTest::newRow("url-safe alphabet") << QStringLiteral("\u00fb\u00ff\u00bf");
    }
    // Names match exactly. The upper-cased name with a trailing space finds nothing, so there is
    // no case folding or trimming.
    void settingsRoundTripPerExactName()
    {
        QFETCH(QString, name);
        const QByteArray settings = QByteArrayLiteral("[\"Darkness\",\"25\"]");
        storePrinterSettings(name, settings);
        QCOMPARE(storedPrinterSettings(name), settings);
        QCOMPARE(storedPrinterSettings(name.toUpper() + u' '), QByteArray());
        const QString key = printerGroup(name);
        // mid(15) skips the 15-character "Druckertreiber/" prefix, whose own '/' is expected.
        QVERIFY(!key.contains(u'+') && !key.contains(u'=') && !key.mid(15).contains(u'/'));
        QSettings raw = store();
        // Inside the group, "Drucker" holds the name in clear text and "Einstellungen" holds the
        // settings in standard Base64.
        QCOMPARE(raw.value(key + QStringLiteral("/Drucker")).toString(), name);
        QCOMPARE(raw.value(key + QStringLiteral("/Einstellungen")).toByteArray(), settings.toBase64());
        QCOMPARE(allStoredPrinterSettings(), (QHash<QString, QByteArray>{{name, settings}}));
    }

    // With an empty name all three writers store nothing, and the readers return an empty blob and
    // a null point.
    void emptyNamesAndEmptySettings()
    {
        storePrinterSettings(QString(), "x");
        storePrinterPrintWidthMm(QString(), 80);
        storePrinterUserOffsetMm(QString(), {1, 1});
        QVERIFY(store().allKeys().isEmpty());
        QCOMPARE(storedPrinterSettings(QString()), QByteArray());
        QCOMPARE(printerUserOffsetMm(QString()), QPointF());

        // Empty settings forget the printer altogether.
        storePrinterSettings(QStringLiteral("a"), "x");
        storePrinterPrintWidthMm(QStringLiteral("a"), 80);
        storePrinterUserOffsetMm(QStringLiteral("a"), {1, 2});
        // Clearing the settings removes the width and the offset as well, leaving no keys at all.
        storePrinterSettings(QStringLiteral("a"), {});
        QVERIFY(store().allKeys().isEmpty());
    }

    // A positive width is clamped to the range 1..1250 mm: 0.4 becomes 1 and 2000 becomes 1250.
    // Zero or a negative width removes the key.
    void printWidthIsClampedOrForgotten_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("below 1") << 0.4 << QVariant(1.0);
        QTest::newRow("inside") << 104.5 << QVariant(104.5);
        QTest::newRow("above 1250") << 2000.0 << QVariant(1250.0);
        QTest::newRow("negative forgets") << -3.0 << QVariant();
        QTest::newRow("zero forgets") << 0.0 << QVariant();
    }
    void printWidthIsClampedOrForgotten()
    {
        QFETCH(double, width);
        QFETCH(QVariant, stored);
        const QString name = QStringLiteral("thermal");
        storePrinterSettings(name, "[\"a\",\"1\"]");
        storePrinterUserOffsetMm(name, {1, 2});
        // 90 is stored first, so the "forgets" rows prove that an existing key is removed rather
        // than never written.
        storePrinterPrintWidthMm(name, 90);
        storePrinterPrintWidthMm(name, width);
        const QVariant value = store().value(printerGroup(name) + QStringLiteral("/Druckbreite"));
        QCOMPARE(value.isValid(), stored.isValid());
        if (stored.isValid())
            QCOMPARE(value.toDouble(), stored.toDouble());
        // Nothing else is touched.
        QCOMPARE(storedPrinterSettings(name), QByteArray("[\"a\",\"1\"]"));
        QCOMPARE(printerUserOffsetMm(name), QPointF(1, 2));
        QCOMPARE(store().value(printerGroup(name) + QStringLiteral("/Drucker")).toString(), name);
    }

    // Removing a width that was never stored must not create the group's "Drucker" name entry.
    void forgettingAWidthWritesNoName()
    {
        storePrinterPrintWidthMm(QStringLiteral("p"), -1);
        QVERIFY(store().allKeys().isEmpty());
    }

    // Both axes zero removes both keys. One non-zero axis stores both, the zero one included. Each
    // axis is clamped to ±50 mm: (70, -80) becomes (50, -50).
    void userOffsetIsClampedOrForgotten_data()
    {
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QVariant>("x");
        QTest::addColumn<QVariant>("y");
        QTest::newRow("zero forgets") << QPointF(0, 0) << QVariant() << QVariant();
        QTest::newRow("one axis") << QPointF(0, 2.5) << QVariant(0.0) << QVariant(2.5);
        QTest::newRow("clamped") << QPointF(70, -80) << QVariant(50.0) << QVariant(-50.0);
    }
    // The earlier (3, 4) makes the zero row a real removal. In every row the name entry survives,
    // and reading back gives (0, 0) for removed keys.
    void userOffsetIsClampedOrForgotten()
    {
        QFETCH(QPointF, offset);
        QFETCH(QVariant, x);
        QFETCH(QVariant, y);
        const QString name = QStringLiteral("office");
        storePrinterUserOffsetMm(name, {3, 4});
        storePrinterUserOffsetMm(name, offset);
        QSettings raw = store();
        const QVariant storedX = raw.value(printerGroup(name) + QStringLiteral("/VersatzX"));
        const QVariant storedY = raw.value(printerGroup(name) + QStringLiteral("/VersatzY"));
        QCOMPARE(storedX.isValid(), x.isValid());
        QCOMPARE(storedY.isValid(), y.isValid());
        if (x.isValid()) {
            QCOMPARE(storedX.toDouble(), x.toDouble());
            QCOMPARE(storedY.toDouble(), y.toDouble());
        }
        QCOMPARE(raw.value(printerGroup(name) + QStringLiteral("/Drucker")).toString(), name);
        QCOMPARE(printerUserOffsetMm(name), QPointF(x.toDouble(), y.toDouble()));
    }

    // Raw values bypass the writer's clamp. The reader still clamps them, 75 to 50 and "-51.5" to
    // -50, and accepts the string form.
    void handEditedOffsetReadsClamped()
    {
        QSettings raw = store();
        raw.setValue(printerGroup(QStringLiteral("p")) + QStringLiteral("/VersatzX"), 75);
        raw.setValue(printerGroup(QStringLiteral("p")) + QStringLiteral("/VersatzY"), QStringLiteral("-51.5"));
        raw.sync();
        QCOMPARE(printerUserOffsetMm(QStringLiteral("p")), QPointF(50, -50));
    }

    // The map is keyed by the stored "Drucker" name, not by the group. Groups "three" (no name)
    // and "four" (no settings) yield nothing. Both "Drucker A" groups must read as "abc", so the
    // test does not fix which of them wins.
    void allStoredSettingsTrustTheStoredName()
    {
        QSettings raw = store();
        // Two subgroups naming one printer give one entry; subgroups without
        // a name or without settings give none; Base64 decodes leniently.
        raw.setValue(QStringLiteral("Druckertreiber/one/Drucker"), QStringLiteral("Drucker A"));
        raw.setValue(QStringLiteral("Druckertreiber/one/Einstellungen"), QByteArray("YWJj"));
        raw.setValue(QStringLiteral("Druckertreiber/two/Drucker"), QStringLiteral("Drucker A"));
        raw.setValue(QStringLiteral("Druckertreiber/two/Einstellungen"), QByteArray("YW*Jj"));
        raw.setValue(QStringLiteral("Druckertreiber/three/Einstellungen"), QByteArray("YWJj"));
        raw.setValue(QStringLiteral("Druckertreiber/four/Drucker"), QStringLiteral("B"));
        raw.sync();
        const QHash<QString, QByteArray> all = allStoredPrinterSettings();
        QCOMPARE(all.keys(), QStringList{QStringLiteral("Drucker A")});
        QCOMPARE(all.value(QStringLiteral("Drucker A")), QByteArray("abc"));
    }

    // A blob that is a JSON array is read as alternating key/value strings into options. Any other
    // bytes — broken JSON, a JSON object or binary DEVMODE data — pass through whole as devMode
    // with no options.
    void splitAndJoin_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<QByteArray>("devMode");
        QTest::addColumn<QVariantHash>("options");
        QTest::addColumn<QByteArray>("joined");
        QTest::newRow("empty") << QByteArray() << QByteArray() << QVariantHash() << QByteArray();
        // A trailing key without a value is dropped. Join then writes the keys sorted, and a later
        // duplicate replaces the earlier one.
        QTest::newRow("last key without value")
            << QByteArray(R"(["a","1","b"])") << QByteArray() << QVariantHash{{"a", "1"}} << QByteArray(R"(["a","1"])");
        QTest::newRow("later key wins, unsorted keys")
            << QByteArray(R"(["b","2","a","1","b","3"])") << QByteArray()
            << QVariantHash{{"a", "1"}, {"b", "3"}} << QByteArray(R"(["a","1","b","3"])");
        // Numbers and nulls in value places read as empty strings and are joined back as "".
        QTest::newRow("non-strings read empty")
            << QByteArray(R"(["a",5,"c",null])") << QByteArray() << QVariantHash{{"a", ""}, {"c", ""}}
            << QByteArray(R"(["a","","c",""])");
        QTest::newRow("not JSON") << QByteArray("[x") << QByteArray("[x") << QVariantHash() << QByteArray("[x");
        QTest::newRow("JSON object") << QByteArray(R"({"a":1})") << QByteArray(R"({"a":1})") << QVariantHash()
                                     << QByteArray(R"({"a":1})");
        // Six bytes, 0x00 0x01 then ["a", so a JSON fragment inside binary data still counts as
        // driver bytes.
        const QByteArray devMode("\x00\x01[\"a\"", 6);
        QTest::newRow("DEVMODE bytes") << devMode << devMode << QVariantHash() << devMode;
    }
    void splitAndJoin()
    {
        QFETCH(QByteArray, blob);
        QFETCH(QByteArray, devMode);
        QFETCH(QVariantHash, options);
        QFETCH(QByteArray, joined);
        // Both outputs are pre-filled with stale content, so split must replace them rather than
        // add to them.
        QByteArray splitDevMode = "stale";
        QHash<QString, QString> splitOptions{{QStringLiteral("stale"), QStringLiteral("x")}};
        splitPrinterSettings(blob, splitDevMode, splitOptions);
        QCOMPARE(splitDevMode, devMode);
        QHash<QString, QString> expected;
        for (auto it = options.cbegin(); it != options.cend(); ++it)
            expected.insert(it.key(), it.value().toString());
        QCOMPARE(splitOptions, expected);
        // Joining the split parts must reproduce the expected blob, which for array input is the
        // normalised sorted form.
        QCOMPARE(joinPrinterSettings(splitDevMode, splitOptions), joined);
    }

    // Options are what a queue takes: beside Windows driver bytes they win.
    void joinPrefersOptions()
    {
        // When both parts are present, the options alone are written, sorted a before b whatever
        // the insertion order.
        QCOMPARE(joinPrinterSettings("DM", {{QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("a"), QStringLiteral("1")}}),
                 QByteArray(R"(["a","1","b","2"])"));
        // With no options the driver bytes come back unchanged.
        QCOMPARE(joinPrinterSettings("DM", {}), QByteArray("DM"));
    }
};

MARVOLECT_TEST_MAIN(TestPrinterSettings)
#include "tst_printer_settings.moc"
