// Driver features of CUPS queues (PPD options) on a private cupsd: the
// lists, changes under the PPD's constraints, what a change prints, and
// the command line's feature listing.

#include "cups_fixtures.h"
#include "print/PrinterDriver.h"
#include "print/PrinterFeatures.h"
#include "run_program.h"
#include "testmain.h"

#include <QPainter>
#include <QPrinter>

using namespace marvolect;
using marvolect::testing::CupsServer;

namespace {

// Builds a name in the driver's namespace, used both for option keys and for choice values:
// ppd("Darkness") gives "{urn:marvolect-vyx:ppd}Darkness" and ppd("25") gives
// "{urn:marvolect-vyx:ppd}25".
QString ppd(const QString& name)
{
    return QStringLiteral("{urn:marvolect-vyx:ppd}") + name;
}

// Turns each feature into "keyword/display name" by keeping what follows the first '}' of its key.
// A parameter key such as "#{urn:marvolect-vyx:ppd}CustomBalance" loses its '#' as well. A key
// without a brace stays whole, because indexOf gives -1 and mid(0) keeps everything.
QStringList names(const QList<PrinterFeature>& features)
{
    QStringList list;
    for (const PrinterFeature& feature : features)
        list << feature.key.mid(feature.key.indexOf(u'}') + 1) + u'/' + feature.name;
    return list;
}

// Returns a pointer into the given list, so the list must outlive the pointer. Keys are compared
// exactly against ppd(keyword), so a '#'-prefixed parameter key is never found this way, and no
// match gives nullptr.
const PrinterFeature* find(const QList<PrinterFeature>& features, const QString& keyword)
{
    for (const PrinterFeature& feature : features) {
        if (feature.key == ppd(keyword))
            return &feature;
    }
    return nullptr;
}

// exitCode stays -1 unless it is filled from a finished run.
struct Run
{
    int exitCode = -1;
    QStringList lines;
};

// Runs the program itself with --printer-features under a German locale, so its closing count line
// reads "Merkmal(e)". QT_QPA_PLATFORM is removed so the child does not inherit the test's platform
// setting. Splitting stdout on '\n' leaves an empty last element after the final newline.
Run listFeatures(const QString& printer)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(MARVOLECT_EXECUTABLE), {QStringLiteral("--printer-features"), printer});
    const testing::ProgramRun run = testing::finishProgram(process);
    return {run.exitCode, run.out.split(u'\n')};
}

} // namespace

// Each test talks to the private cupsd held in server. The store is cleared for "thermal" before
// every test.
class TestPrinterFeaturesCups : public QObject
{
    Q_OBJECT

    CupsServer server;

private slots:
    // Any failure to start the server or add the "custom" queue aborts the whole run with the
    // fixture's error text.
    void initTestCase()
    {
        QString error;
        QVERIFY2(server.start(error), qPrintable(error));
        QVERIFY2(server.addQueue(QStringLiteral("custom"), marvolect::testing::customParameterPpd(), error), qPrintable(error));
    }

    // Storing empty settings forgets the printer (see tst_printer_settings). Without this, the
    // Darkness 25 stored by changedDarknessIsListedAndPrinted would leak into the other tests'
    // defaults.
    void init() { storePrinterSettings(QStringLiteral("thermal"), {}); }

    // With the flag true all nine thermal features come back in the PPD's order. With it false
    // only four of them are listed.
    void thermalFeatures()
    {
        const QList<PrinterFeature> all = printerFeatures(QStringLiteral("thermal"), {}, true);
        QCOMPARE(names(all), (QStringList{"Resolution/Resolution", "zeMediaTracking/Media Tracking",
                                          "MediaType/Media Type", "Darkness/Darkness", "zePrintRate/Print Rate",
                                          "zeLabelTop/Label Top", "zePrintMode/Print Mode",
                                          "zeTearOffPosition/Tear-Off Adjust Position",
                                          "zeErrorReprint/Reprint After Error"}));
        // The Darkness default is the choice "-1", labelled "Printer Default"; the numeric choices
        // follow it.
        const PrinterFeature* darkness = find(all, QStringLiteral("Darkness"));
        QCOMPARE(darkness->current, ppd("-1"));
        QCOMPARE(darkness->values.mid(0, 3), (QStringList{ppd("-1"), ppd("1"), ppd("2")}));
        QCOMPARE(darkness->labels.mid(0, 3), (QStringList{"Printer Default", "1", "2"}));
        // The same queue with the flag false lists only this subset, in the same relative order.
        QCOMPARE(names(printerFeatures(QStringLiteral("thermal"), {}, false)),
                 (QStringList{"MediaType/Media Type", "Darkness/Darkness", "zePrintMode/Print Mode",
                              "zeTearOffPosition/Tear-Off Adjust Position"}));
        // Stored choices name the current value; others stay on the default.
        const QList<PrinterFeature> chosen =
            printerFeatures(QStringLiteral("thermal"), R"(["Darkness","25","Resolution","1dpi"])", true);
        // Stored settings are keyword/value pairs without the namespace. A stored value that is
        // not among the choices ("1dpi") leaves that option on its default, here 203dpi.
        QCOMPARE(find(chosen, QStringLiteral("Darkness"))->current, ppd("25"));
        QCOMPARE(find(chosen, QStringLiteral("Resolution"))->current, ppd("203dpi"));
    }

    // Rows: a queue the server does not know, a queue without a driver, and an empty name.
    void printersWithoutDriverHaveNoFeatures_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::newRow("unknown") << "nosuch";
        QTest::newRow("raw queue") << "raw";
        QTest::newRow("no name") << "";
    }
    // For each row there are no features, and a change fails with the "no printer settings"
    // message.
    void printersWithoutDriverHaveNoFeatures()
    {
        QFETCH(QString, printer);
        QVERIFY(printerFeatures(printer, {}, true).isEmpty());
        // The sentinel "x" shows that a refused call leaves the in/out settings untouched.
        QByteArray settings = "x";
        QString error;
        QVERIFY(!setPrinterFeature(printer, settings, ppd("Darkness"), ppd("25"), error));
        QCOMPARE(error, QStringLiteral("Der Druckertreiber stellt keine Druckereinstellungen bereit."));
        QCOMPARE(settings, QByteArray("x"));
        QVERIFY(allStoredPrinterSettings().isEmpty());
    }

    // Rows: a choice missing from the list, an option the PPD lacks, PageSize (refused although
    // the PPD has it), a key outside the driver's namespace, and a '#' parameter key on an option
    // that has no parameter.
    void refusedChangesStoreNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("unlisted choice") << ppd("Darkness") << ppd("99");
        QTest::newRow("unknown option") << ppd("Bogus") << ppd("1");
        QTest::newRow("paper") << ppd("PageSize") << ppd("w288h144");
        QTest::newRow("foreign namespace") << "{urn:other}Darkness" << "{urn:other}25";
        QTest::newRow("parameter") << "#" + ppd("Darkness") << "25";
    }
    // Every refusal gives the same "rejected" message, keeps the previous blob byte for byte and
    // stores nothing.
    void refusedChangesStoreNothing()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QByteArray settings = R"(["Darkness","10"])";
        QString error;
        QVERIFY(!setPrinterFeature(QStringLiteral("thermal"), settings, key, value, error));
        QCOMPARE(error, QStringLiteral("Der Druckertreiber hat die Einstellung abgelehnt."));
        QCOMPARE(settings, QByteArray(R"(["Darkness","10"])"));
        QVERIFY(allStoredPrinterSettings().isEmpty());
    }

    // On the office queue, asking for 600dpi while duplex is set succeeds only after the PPD's
    // constraints pull in OutputMode Normal. The result keeps all three pairs, sorted by keyword.
    void constraintsAreResolved()
    {
        QByteArray settings = R"(["Duplex","DuplexNoTumble"])";
        // Pre-filled so the test can see that success clears the error text.
        QString error = QStringLiteral("stale");
        QVERIFY2(setPrinterFeature(QStringLiteral("office"), settings, ppd("Resolution"), ppd("600dpi"), error),
                 qPrintable(error));
        QCOMPARE(error, QString());
        const QByteArray expected = R"(["Duplex","DuplexNoTumble","OutputMode","Normal","Resolution","600dpi"])";
        QCOMPARE(settings, expected);
        QCOMPARE(storedPrinterSettings(QStringLiteral("office")), expected);
        // The resolution in dpi is read back from the same blob: 600.
        QCOMPARE(printerResolutionDpi(QStringLiteral("office"), settings), 600);
        // Forgets office again, so the empty-store check after the failing call below proves that
        // call stored nothing.
        storePrinterSettings(QStringLiteral("office"), {});

        // No resolution allows a booklet: the change cannot be resolved.
        QVERIFY(!setPrinterFeature(QStringLiteral("office"), settings, ppd("Booklet"), ppd("True"), error));
        // An unresolvable change leaves the buffer holding the last accepted blob.
        QCOMPARE(error, QStringLiteral("Der Druckertreiber hat die Einstellung abgelehnt."));
        QCOMPARE(settings, expected);
        QVERIFY(allStoredPrinterSettings().isEmpty());
    }

    // A changed feature is listed as current, on the command line too, and
    // reaches the printer.
    void changedDarknessIsListedAndPrinted()
    {
        // Starting from empty settings, a successful change yields just the one pair, without the
        // namespace.
        QByteArray settings;
        QString error;
        QVERIFY2(setPrinterFeature(QStringLiteral("thermal"), settings, ppd("Darkness"), ppd("25"), error),
                 qPrintable(error));
        QCOMPARE(error, QString());
        QCOMPARE(settings, QByteArray(R"(["Darkness","25"])"));
        QCOMPARE(storedPrinterSettings(QStringLiteral("thermal")), settings);
        QCOMPARE(find(printerFeatures(QStringLiteral("thermal"), settings, false), QStringLiteral("Darkness"))->current,
                 ppd("25"));

        const Run listing = listFeatures(QStringLiteral("thermal"));
        QCOMPARE(listing.exitCode, 0);
        QCOMPARE(listing.lines.size(), 11); // 9 features, the count, the empty rest after the last newline
        QCOMPARE(listing.lines.at(9), QStringLiteral("9 Merkmal(e)."));
        QVERIFY2(listing.lines.at(3).startsWith(
                     QStringLiteral("Darkness [{urn:marvolect-vyx:ppd}Darkness]: Printer Default, 1, 2, ")),
                 qPrintable(listing.lines.at(3)));
        // The current choice is marked with a leading '*'.
        QVERIFY(listing.lines.at(3).contains(QStringLiteral(", 24, *25, 26, ")));

        // A one-page job printed with the stored settings. painter.end() submits it, and waitIdle
        // blocks until the queue has processed it before the output is inspected.
        const std::unique_ptr<QPrinter> printer = makePrinter(QStringLiteral("thermal"));
        applyPrinterSettings(*printer, storedPrinterSettings(QStringLiteral("thermal")));
        QPainter painter;
        QVERIFY(painter.begin(printer.get()));
        painter.fillRect(QRect(0, 0, 200, 200), Qt::black);
        painter.end();
        QVERIFY2(server.waitIdle(QStringLiteral("thermal"), error), qPrintable(error));
        // The queue's output must carry the chosen darkness as "~SD25".
        QVERIFY(server.output(QStringLiteral("thermal")).contains("~SD25"));
    }

    // A custom option's number is a parameter with the PPD's range (whole
    // numbers of a real range); a value set reaches the job as "Custom.<n>".
    void numericParameters()
    {
        // A parameter's key is ppd("Custom" + keyword) with a leading '#'. It is the only key that
        // accepts a plain number as its value.
        const QString balanceKey = u'#' + ppd(QStringLiteral("CustomBalance"));
        const QList<PrinterFeature> all = printerFeatures(QStringLiteral("custom"), {}, true);
        QStringList parameters;
        // Collects only the parameter features as "name=values/current". Balance offers the whole
        // numbers 0 to 8 and Gamma 1 to 3. Both current values are empty while nothing is stored.
        for (const PrinterFeature& feature : all) {
            if (feature.key.startsWith(u'#'))
                parameters << feature.name + u'=' + feature.values.join(u',') + u'/' + feature.current;
        }
        QCOMPARE(parameters, (QStringList{"Black Balance: Balance=0,1,2,3,4,5,6,7,8/", "Gamma: Gamma=1,2,3/"}));

        QByteArray settings;
        QString error;
        // 9 lies outside 0..8 and is refused without touching the empty buffer. 7 is accepted
        // below and stored as the choice "Custom.7".
        QVERIFY(!setPrinterFeature(QStringLiteral("custom"), settings, balanceKey, QStringLiteral("9"), error));
        QCOMPARE(error, QStringLiteral("Der Druckertreiber hat die Einstellung abgelehnt."));
        QVERIFY(settings.isEmpty());
        QVERIFY2(setPrinterFeature(QStringLiteral("custom"), settings, balanceKey, QStringLiteral("7"), error),
                 qPrintable(error));
        QCOMPARE(settings, QByteArray(R"(["Balance","Custom.7"])"));
        QCOMPARE(storedPrinterSettings(QStringLiteral("custom")), settings);
        // After the change, the option itself reads "Custom" and its parameter reads "7".
        const QList<PrinterFeature> chosen = printerFeatures(QStringLiteral("custom"), settings, true);
        QCOMPARE(find(chosen, QStringLiteral("Balance"))->current, ppd("Custom"));
        // A loop rather than find(), because find() cannot match a '#' key.
        for (const PrinterFeature& feature : chosen) {
            if (feature.key == balanceKey)
                QCOMPARE(feature.current, QStringLiteral("7"));
        }

        // Parameter lines list the numbers with '*' on the stored one, using the '#' key in
        // brackets.
        const Run listing = listFeatures(QStringLiteral("custom"));
        QCOMPARE(listing.exitCode, 0);
        QVERIFY2(listing.lines.contains(QStringLiteral(
                     "Black Balance: Balance [#{urn:marvolect-vyx:ppd}CustomBalance]: 0, 1, 2, 3, 4, 5, 6, *7, 8")),
                 qPrintable(listing.lines.join(u'\n')));

        const std::unique_ptr<QPrinter> printer = makePrinter(QStringLiteral("custom"));
        applyPrinterSettings(*printer, settings);
        QPainter painter;
        QVERIFY(painter.begin(printer.get()));
        painter.fillRect(QRect(0, 0, 200, 200), Qt::black);
        painter.end();
        QVERIFY2(server.waitIdle(QStringLiteral("custom"), error), qPrintable(error));
        // The attribute of the last job in the queue shows that the option reached CUPS as
        // "Custom.7".
        const QList<int> jobs = marvolect::testing::queueJobs(QStringLiteral("custom"));
        QVERIFY(!jobs.isEmpty());
        QCOMPARE(marvolect::testing::jobAttribute(jobs.last(), "Balance"), QStringLiteral("Custom.7"));
        // init() only clears "thermal", so this test forgets its own queue.
        storePrinterSettings(QStringLiteral("custom"), {});
    }

    void listingAnUnknownPrinter()
    {
        // An unknown printer still exits with 0 and prints just the zero count. The trailing
        // newline gives the empty second element.
        const Run listing = listFeatures(QStringLiteral("nosuch"));
        QCOMPARE(listing.exitCode, 0);
        QCOMPARE(listing.lines, (QStringList{"0 Merkmal(e).", ""}));
    }
};

MARVOLECT_TEST_MAIN(TestPrinterFeaturesCups)
#include "tst_printer_features_cups.moc"
