// Printer access against a private cupsd: papers, largest paper, custom
// sizes, resolution, the driver settings a queue takes, and what reaches
// the printer.

#include "cups_fixtures.h"
#include "print/PrinterDriver.h"
#include "print/PrinterDriver_p.h"
#include "testmain.h"

#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>

using namespace marvolect;
using marvolect::testing::CupsServer;

namespace {

// Runs the printer functions against a private CUPS server that initTestCase starts once, with the
// queues thermal (the default), office and raw, plus the name nosuch, which is no queue.
// Data-driven slots fetch a row and compare one function's result. The later slots build a
// QPrinter with makePrinter, apply settings and paper, and read back the option list the print
// engine holds under the property key declared here. printPage paints a page, waits for the queue
// to drain and returns what reached the printer, so the last slot can look for the driver's
// commands in it. printWidthComesFromThePaperList and driverDialogOverThePpd store 0 or empty
// settings again before returning.
const auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

QStringList cupsOptions(QPrinter& printer)
{
    return printer.printEngine()->property(kCupsOptions).toStringList();
}

// Matches on both dimensions within 0.01 mm, so a size such as 101.6 x 50.8 is found despite
// rounding in the last digits. The pointer refers into papers and is valid only while that list
// lives.
const PrinterPaper* findPaper(const QList<PrinterPaper>& papers, double width, double height)
{
    for (const PrinterPaper& paper : papers) {
        if (qAbs(paper.width - width) < 0.01 && qAbs(paper.height - height) < 0.01)
            return &paper;
    }
    return nullptr;
}

// A page of the label's size without margins, as labels are printed.
QPageLayout labelLayout(const QSizeF& sizeMm)
{
    // Passing {} gives zero margins.
    QPageLayout layout(QPageSize(sizeMm, QPageSize::Millimeter), QPageLayout::Portrait, {});
    // FullPageMode makes the paint area the whole label. The paper size passed later to
    // selectPrinterPaper is then the page itself.
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

} // namespace

// The server member lives as long as the test object, so every slot uses the server that
// initTestCase started.
class TestPrinterDriver : public QObject
{
    Q_OBJECT

    CupsServer server;

    // Prints one page with a black bar and waits for the queue's output.
    QByteArray printPage(QPrinter& printer)
    {
        QPainter painter;
        // If painting cannot start, the result is empty, and the callers' contains checks then
        // fail.
        if (!painter.begin(&printer))
            return {};
        // Painting a bar over a quarter of the page is enough to give the driver some content to
        // render; no slot inspects the drawing itself.
        painter.fillRect(QRectF(0, 0, printer.width() / 2.0, printer.height() / 2.0), Qt::black);
        painter.end();
        QString error;
        // Output exists only once the job has left the queue, so the read waits for the queue to
        // go idle. On error the reason is logged and an empty array is returned.
        if (!server.waitIdle(printer.printerName(), error)) {
            qWarning("%s", qPrintable(error));
            return {};
        }
        return server.output(printer.printerName());
    }

private slots:
    void initTestCase()
    {
        QString error;
        // Every later slot needs the server, so a failed start stops the run here.
        QVERIFY2(server.start(error), qPrintable(error));
        // Rows that pass an empty printer name expect thermal's values, and this check ties them
        // to the default printer.
        QCOMPARE(QPrinterInfo::defaultPrinterName(), QStringLiteral("thermal"));
    }

    void papersFitTheLargestPaper_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("id"); // -1: not listed
        // The id is the paper number the driver reports for that size.
        QTest::newRow("thermal label size") << "thermal" << 101.6 << 50.8 << 0;
        // An empty name goes to the default printer, so this row must equal the thermal row.
        QTest::newRow("default printer") << "" << 101.6 << 50.8 << 0;
        QTest::newRow("thermal has no A4") << "thermal" << 210.0 << 297.0 << -1;
        QTest::newRow("office A6") << "office" << 105.0 << 148.0 << 70;
        QTest::newRow("office A4") << "office" << 210.0 << 297.0 << 9;
        // A size the driver lists without a number is expected with id 0.
        QTest::newRow("office size without number") << "office" << 99.8 << 60.0 << 0;
        // An unknown printer yields no list containing A4.
        QTest::newRow("unknown printer") << "nosuch" << 210.0 << 297.0 << -1;
    }
    void papersFitTheLargestPaper()
    {
        QFETCH(QString, printer);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, id);
        const QList<PrinterPaper> papers = printerPapers(printer);
        const PrinterPaper* paper = findPaper(papers, width, height);
        // For rows that expect the size to be absent, finding any paper fails the row.
        if (id < 0) {
            QVERIFY(!paper);
            return;
        }
        // The failure message is the list size, which shows whether the printer returned any
        // papers at all.
        QVERIFY2(paper, qPrintable(QString::number(papers.size())));
        QCOMPARE(paper->id, id);
        QVERIFY(!paper->name.isEmpty());
    }

    void largestPaperAndCustomSizes_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QSizeF>("largest");
        QTest::addColumn<bool>("custom");
        QTest::newRow("thermal") << "thermal" << QSizeF(203.2, 1270) << true;
        QTest::newRow("default printer") << "" << QSizeF(203.2, 1270) << true;
        // QSizeF(-1, -1) is the answer when there is no largest paper: office lists none, and
        // nosuch is no queue. Only the thermal rows take custom sizes.
        QTest::newRow("office") << "office" << QSizeF(-1, -1) << false;
        QTest::newRow("unknown") << "nosuch" << QSizeF(-1, -1) << false;
    }
    void largestPaperAndCustomSizes()
    {
        QFETCH(QString, printer);
        QFETCH(QSizeF, largest);
        QFETCH(bool, custom);
        const QSizeF size = printerMaximumPaper(printer);
        // The size is compared per dimension within 0.01, and the actual size is printed when the
        // check fails.
        QVERIFY2(qAbs(size.width() - largest.width()) < 0.01 && qAbs(size.height() - largest.height()) < 0.01,
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        QCOMPARE(printerSupportsCustomPaper(printer), custom);
    }

    void printWidthComesFromThePaperList()
    {
        // Thermal's detected width is the width of its largest paper, 203.2. With no user width
        // stored, printWidth equals that detected width.
        const PrinterPrintWidth thermal = printerPrintWidth(QStringLiteral("thermal"));
        QCOMPARE(thermal.detectedPrintWidth, 203.2);
        QCOMPARE(thermal.printWidth, 203.2);
        QVERIFY(!thermal.userPrintWidth);
        // Without a largest paper the widest paper counts.
        QCOMPARE(printerPrintWidth(QStringLiteral("office")).detectedPrintWidth, 210.0);
        // A stored user width of 104 wins over the detected width. It is read back through the
        // empty name, which means the default printer.
        storePrinterPrintWidthMm(QStringLiteral("thermal"), 104);
        const PrinterPrintWidth user = printerPrintWidth(QString());
        QCOMPARE(user.printWidth, 104.0);
        QCOMPARE(user.detectedPrintWidth, 203.2);
        QVERIFY(user.userPrintWidth);
        // Storing 0 leaves thermal without the user width for later slots.
        storePrinterPrintWidthMm(QStringLiteral("thermal"), 0);
        // A printer that does not exist gets a width of 0.
        QCOMPARE(printerPrintWidth(QStringLiteral("nosuch")).printWidth, 0.0);
    }

    // The settings column holds the stored byte form, a flat array of keyword and choice strings.
    // Bytes that are not such an array, like the DEVMODE rows, are ignored.
    void resolution_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("dpi");
        QTest::newRow("thermal default") << "thermal" << QByteArray() << 203;
        QTest::newRow("default printer") << "" << QByteArray() << 203;
        QTest::newRow("stored choice") << "thermal" << QByteArray(R"(["Resolution","300dpi"])") << 300;
        // 1200dpi is not a choice thermal lists, so the queue default of 203 is kept.
        QTest::newRow("unlisted choice") << "thermal" << QByteArray(R"(["Resolution","1200dpi"])") << 203;
        // 220 zero bytes stand for DEVMODE data and fall back to the default.
        QTest::newRow("DEVMODE bytes") << "thermal" << QByteArray(220, '\0') << 203;
        QTest::newRow("office default") << "office" << QByteArray() << 300;
        QTest::newRow("office 600") << "office" << QByteArray(R"(["Resolution","600dpi"])") << 600;
        // 0 means no resolution. This applies to a queue that does not exist.
        QTest::newRow("unknown") << "nosuch" << QByteArray() << 0;
        // It also applies to a raw queue, even when a choice is stored for it.
        QTest::newRow("raw queue") << "raw" << QByteArray(R"(["Resolution","300dpi"])") << 0;
    }
    void resolution()
    {
        QFETCH(QString, printer);
        QFETCH(QByteArray, settings);
        QFETCH(int, dpi);
        // Resolution is read from the settings over the queue's PPD defaults.
        QCOMPARE(printerResolutionDpi(printer, settings), dpi);
    }

    void usableSettingsAreThoseThePpdLists_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("usable");
        // Only pairs whose keyword and choice the queue's PPD lists survive, so Bogus is dropped
        // while Darkness 25 stays.
        QTest::newRow("known and unknown keyword")
            << "thermal" << QByteArray(R"(["Darkness","25","Bogus","1"])") << QStringList{"Darkness", "25"};
        QTest::newRow("unlisted choice") << "thermal" << QByteArray(R"(["Darkness","99"])") << QStringList();
        // Keywords are matched exactly; darkness in lower case is unknown.
        QTest::newRow("keywords are case-sensitive") << "thermal" << QByteArray(R"(["darkness","25"])")
                                                     << QStringList();
        // The output is sorted by keyword, so Duplex comes before Resolution although it was given
        // second.
        QTest::newRow("sorted by keyword")
            << "office" << QByteArray(R"(["Resolution","600dpi","Duplex","DuplexNoTumble"])")
            << QStringList{"Duplex", "DuplexNoTumble", "Resolution", "600dpi"};
        QTest::newRow("another printer's option") << "office" << QByteArray(R"(["Darkness","25"])") << QStringList();
        // 300 bytes of 'D' are not an option array and yield nothing.
        QTest::newRow("DEVMODE bytes") << "thermal" << QByteArray(300, 'D') << QStringList();
        QTest::newRow("unknown printer") << "nosuch" << QByteArray(R"(["Darkness","25"])") << QStringList();
        // A name with a path part is not resolved to thermal and yields nothing.
        QTest::newRow("name that is no queue") << "../thermal" << QByteArray(R"(["Darkness","25"])")
                                               << QStringList();
    }
    void usableSettingsAreThoseThePpdLists()
    {
        QFETCH(QString, printer);
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, usable);
        // usableSettings filters the pairs, and printerCupsOptions turns the result back into
        // alternating keyword and choice strings for the comparison.
        QCOMPARE(printerCupsOptions(usableSettings(printer, settings)), usable);
    }

    void appliedSettingsReplaceTheEngineOptions()
    {
        const std::unique_ptr<QPrinter> printer = makePrinter(QStringLiteral("thermal"));
        QVERIFY(printer);
        // A new printer starts on its queue's default page size.
        QCOMPARE(printer->pageLayout().pageSize().key(), QPrinterInfo(*printer).defaultPageSize().key());
        // The MediaType option is preset so the next check proves that applying settings replaces
        // the list instead of appending to it.
        printer->printEngine()->setProperty(kCupsOptions, QStringList{"MediaType", "Thermal"});
        // Afterwards only the PPD-listed pair remains; MediaType and Bogus are gone.
        applyPrinterSettings(*printer, R"(["Darkness","25","Bogus","1"])");
        QCOMPARE(cupsOptions(*printer), (QStringList{"Darkness", "25"}));
        // DEVMODE bytes from Windows leave the queue's defaults.
        applyPrinterSettings(*printer, QByteArray(220, '\0'));
        // Applying DEVMODE bytes clears the applied options entirely.
        QCOMPARE(cupsOptions(*printer), QStringList());

        // makePrinter returns null for a queue that does not exist.
        QVERIFY(!makePrinter(QStringLiteral("nosuch")));
        // A PDF printer has no queue, so neither applying settings nor selecting paper may put
        // options on its engine.
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        applyPrinterSettings(pdf, R"(["Darkness","25"])");
        selectPrinterPaper(pdf, 0, {50, 30}, false);
        QCOMPARE(pdf.printEngine()->property(kCupsOptions).toStringList(), QStringList());
    }

    void paperBecomesThePageSizeOption_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QString>("pageSize");
        // A listed size becomes its PPD name. w288h144 is the size in points: 101.6 / 25.4 * 72 =
        // 288 and 50.8 / 25.4 * 72 = 144.
        QTest::newRow("PPD size") << "thermal" << QSizeF(101.6, 50.8) << "w288h144";
        // A size that is not listed becomes Custom.<width>x<height>mm.
        QTest::newRow("custom size") << "thermal" << QSizeF(50, 30) << "Custom.50x30mm";
        // Decimals are kept in the custom name.
        QTest::newRow("custom size with decimals") << "thermal" << QSizeF(62.5, 29) << "Custom.62.5x29mm";
        QTest::newRow("office A6") << "office" << QSizeF(105, 148) << "A6";
        // The engine refuses the layout: the queue prints on the paper kept.
        QTest::newRow("office takes no custom size") << "office" << QSizeF(50, 30) << "A4";
    }
    void paperBecomesThePageSizeOption()
    {
        QFETCH(QString, printer);
        QFETCH(QSizeF, size);
        QFETCH(QString, pageSize);
        const std::unique_ptr<QPrinter> qprinter = makePrinter(printer);
        QVERIFY(qprinter);
        // Resolution goes in first so the expected list shows that unrelated options stay in front
        // and unchanged.
        applyPrinterSettings(*qprinter, R"(["Resolution","300dpi"])");
        QStringList options = cupsOptions(*qprinter);
        // Stale PageRegion, media and PageSize entries are appended. The expected list shows that
        // selectPrinterPaper removes all three and appends a single PageSize.
        options << "PageRegion" << "A4" << "media" << "A4" << "PageSize" << "A4";
        qprinter->printEngine()->setProperty(kCupsOptions, options);
        // For office the custom size is refused, per the data row, so the layout keeps A4.
        qprinter->setPageLayout(labelLayout(size));
        // With id -1, the expected page size names in the data follow from the size alone.
        selectPrinterPaper(*qprinter, -1, size, false);
        QCOMPARE(cupsOptions(*qprinter), (QStringList{"Resolution", "300dpi", "PageSize", pageSize}));
    }

    // Printers the dialog cannot open for answer in words; nothing changes.
    void driverDialogRefused_data()
    {
        // The error column holds the exact message the refusal must leave behind.
        QTest::addColumn<QString>("printer");
        QTest::addColumn<bool>("withDialog");
        QTest::addColumn<QString>("error");
        // A raw queue has no driver properties to offer.
        QTest::newRow("raw queue") << "raw" << true << "Der Druckertreiber stellt keine Eigenschaften bereit.";
        // Thermal has properties, but without a dialog callback it gets the same refusal.
        QTest::newRow("no dialog to show") << "thermal" << false << "Der Druckertreiber stellt keine Eigenschaften bereit.";
        // A queue that does not exist gets the message that the printer is unavailable.
        QTest::newRow("unknown") << "nosuch" << true << "Der Drucker ist nicht verfügbar.";
    }
    void driverDialogRefused()
    {
        QFETCH(QString, printer);
        QFETCH(bool, withDialog);
        QFETCH(QString, error);
        // Settings, paper and message all start with values the call must leave alone or
        // overwrite.
        QByteArray settings = R"(["Darkness","25"])";
        PrinterPaper chosen{9, QStringLiteral("A4"), 210, 297};
        QString message = QStringLiteral("stale");
        bool shown = false;
        // A default-constructed PrinterSettingsDialog means no dialog. The withDialog rows install
        // one that records a call, and that call must never happen.
        PrinterSettingsDialog dialog;
        if (withDialog)
            dialog = [&shown](PrinterSettingsForm&, QWindow*) { return shown = true; };
        // The refused edit returns false, replaces the stale message, leaves settings and
        // chosen.id as given, and stores nothing.
        QVERIFY(!editPrinterSettings(printer, settings, {100, 50}, 0, nullptr, message, &chosen, dialog));
        QVERIFY(!shown);
        QCOMPARE(message, error);
        QCOMPARE(settings, QByteArray(R"(["Darkness","25"])"));
        QCOMPARE(chosen.id, 9);
        QVERIFY(allStoredPrinterSettings().isEmpty());
        // Of the three rows only thermal has settings; raw and nosuch have none.
        QCOMPARE(printerHasSettings(printer), printer == QLatin1String("thermal"));
    }

    // The form opens on the given settings over the queue's defaults and
    // on the label's paper; a cancelled form changes nothing, an accepted
    // one becomes the stored option list and names its paper.
    void driverDialogOverThePpd_data()
    {
        // Each row gives a label size and paper number, the PageSize the form must open on, the
        // changes to make, and the stored result and paper expected after accepting.
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QSizeF>("label");
        QTest::addColumn<int>("paperId");
        QTest::addColumn<QString>("openedPaper");
        QTest::addColumn<QStringList>("changes"); // keyword, choice, ...
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QSizeF>("chosen");
        QTest::addColumn<int>("chosenId");
        // 100 x 50 is no PPD size, so the form opens on a custom size. The stored list keeps the
        // given zePrintRate beside the changed Darkness.
        QTest::newRow("thermal, custom label size")
            << "thermal" << QSizeF(100, 50) << 0 << "Custom.100x50mm" << QStringList{"Darkness", "10"}
            << QByteArray(R"(["Darkness","10","zePrintRate","4"])") << QSizeF(100, 50) << 0;
        // A 297 x 210 label is A4 turned. Paper 9 opens the form on A4, and the chosen paper comes
        // back upright as 210 x 297.
        QTest::newRow("office, paper by number, turned")
            << "office" << QSizeF(297, 210) << 9 << "A4" << QStringList{"Duplex", "DuplexNoTumble"}
            << QByteArray(R"(["Duplex","DuplexNoTumble"])") << QSizeF(210, 297) << 9;
        // 100 x 60 mm in points is 283.46 x 170.08, which becomes w283h170. Choosing A6 stores an
        // empty list and reports paper 70.
        QTest::newRow("office, paper by size, another chosen")
            << "office" << QSizeF(100, 60) << 0 << "w283h170" << QStringList{"PageSize", "A6"}
            << QByteArray("[]") << QSizeF(105, 148) << 70;
        // An invalid size opens on A4. Choosing 600dpi makes the stored list include OutputMode
        // Normal as well.
        QTest::newRow("office, constraint resolved")
            << "office" << QSizeF(-1, -1) << 0 << "A4" << QStringList{"Resolution", "600dpi"}
            << QByteArray(R"(["OutputMode","Normal","Resolution","600dpi"])") << QSizeF(210, 297) << 9;
    }
    void driverDialogOverThePpd()
    {
        QFETCH(QString, printer);
        QFETCH(QSizeF, label);
        QFETCH(int, paperId);
        QFETCH(QString, openedPaper);
        QFETCH(QStringList, changes);
        QFETCH(QByteArray, stored);
        QFETCH(QSizeF, chosen);
        QFETCH(int, chosenId);
        // Stored settings are cleared first so the cancelled run can show that nothing was stored.
        storePrinterSettings(printer, {});
        // Only thermal gets a given setting. The callback checks inside the form that this setting
        // wins over the queue default.
        const QByteArray given = printer == QLatin1String("thermal") ? R"(["zePrintRate","4"])" : "";
        QString opened;
        QString refused;
        // edit builds the dialog callback. It records the PageSize the form opened on, flags a
        // zePrintRate other than 4, applies the changes pair by pair, and returns accept.
        auto edit = [&](bool accept) {
            return [&, accept](PrinterSettingsForm& form, QWindow*) {
                for (const PrinterSetting& setting : form.settings) {
                    if (setting.keyword == QLatin1String("PageSize"))
                        opened = setting.current;
                    if (setting.keyword == QLatin1String("zePrintRate") && setting.current != QLatin1String("4"))
                        refused = QStringLiteral("print rate not taken from the settings");
                }
                // The condition i + 1 < size stops a trailing keyword without a choice from being
                // read.
                for (qsizetype i = 0; i + 1 < changes.size(); i += 2) {
                    QString error;
                    if (!changePrinterSetting(form, changes.at(i), changes.at(i + 1), error))
                        refused = error;
                }
                return accept;
            };
        };

        QByteArray settings = given;
        QString error = QStringLiteral("stale");
        PrinterPaper paper;
        // Cancelled run: the call returns false, clears the stale error, leaves settings as given,
        // and stores nothing.
        QVERIFY(!editPrinterSettings(printer, settings, label, paperId, nullptr, error, &paper, edit(false)));
        QCOMPARE(error, QString());
        QCOMPARE(settings, given);
        QVERIFY(storedPrinterSettings(printer).isEmpty());
        QCOMPARE(opened, openedPaper);

        // Accepted run: the same call now returns the form's options in settings, stores them, and
        // fills in the paper.
        QVERIFY(editPrinterSettings(printer, settings, label, paperId, nullptr, error, &paper, edit(true)));
        QCOMPARE(refused, QString());
        QCOMPARE(error, QString());
        QCOMPARE(settings, stored);
        QCOMPARE(storedPrinterSettings(printer), stored);
        QCOMPARE(QSizeF(paper.width, paper.height), chosen);
        QCOMPARE(paper.id, chosenId);
        // Stored settings are cleared again for later slots.
        storePrinterSettings(printer, {});
    }

    // A choice the option does not have, or one the constraints cannot
    // take, leaves the form as it was.
    void refusedFormChoices()
    {
        PrinterPpd ppd;
        QVERIFY(readPrinterPpd(QStringLiteral("office"), ppd));
        // The form starts from the office PPD with no stored settings, so every option shows its
        // PPD default.
        PrinterSettingsForm form = printerSettingsForm(QStringLiteral("office"), ppd, {});
        // Takes a snapshot of each keyword=current pair, used to prove that refused changes
        // altered nothing.
        const auto before = [&] {
            QStringList list;
            for (const PrinterSetting& setting : form.settings)
                list << setting.keyword + u'=' + setting.current;
            return list;
        };
        const QStringList start = before();
        QVERIFY(start.contains(QStringLiteral("Resolution=300dpi")));
        // PageRegion is not offered among the form's settings.
        QVERIFY(!start.join(u' ').contains(QStringLiteral("PageRegion")));
        QString error;
        // 1200dpi is not an office choice and gets the message that the driver refused the
        // setting.
        QVERIFY(!changePrinterSetting(form, QStringLiteral("Resolution"), QStringLiteral("1200dpi"), error));
        QCOMPARE(error, QStringLiteral("Der Druckertreiber hat die Einstellung abgelehnt."));
        // A keyword the form lacks is refused.
        QVERIFY(!changePrinterSetting(form, QStringLiteral("Nosuch"), QStringLiteral("x"), error));
        // A custom page size is refused for office, which takes none.
        QVERIFY(!changePrinterSetting(form, QStringLiteral("PageSize"), QStringLiteral("Custom.1x1mm"), error));
        QCOMPARE(before(), start);
    }

    void hardwareOffsetIsThePaperCorner()
    {
        const std::unique_ptr<QPrinter> printer = makePrinter(QStringLiteral("thermal"));
        // The expected hardware offset for thermal is the paper's corner, (0, 0).
        QCOMPARE(printerHardwareOffsetMm(*printer), QPointF(0, 0));
    }

    // What the queue's driver receives: the darkness chosen and the paper's
    // exact width (50 mm at 203 dpi is 400 dots, the PPD's 50.8 mm would be 406).
    void settingsAndPaperReachThePrinter()
    {
        // The Bogus pair is dropped by the PPD, so only the darkness setting can appear in the
        // output.
        const std::unique_ptr<QPrinter> printer = makePrinter(QStringLiteral("thermal"));
        applyPrinterSettings(*printer, R"(["Darkness","25","Bogus","1"])");
        const QSizeF size(50, 30);
        // Thermal accepts custom sizes, so the 50 x 30 layout must be taken.
        QVERIFY(printer->setPageLayout(labelLayout(size)));
        // Paper id 0 with the size selects the custom size, 50 mm wide.
        selectPrinterPaper(*printer, 0, size, false);
        const QByteArray zpl = printPage(*printer);
        // On failure the first 400 bytes of output are shown.
        QVERIFY2(zpl.contains("~SD25"), zpl.left(400).constData());
        QVERIFY2(zpl.contains("^PW400"), zpl.left(400).constData());

        // A printer made afresh has no applied settings. Its output must not be empty, yet must
        // lack the darkness set on the first printer.
        const std::unique_ptr<QPrinter> plain = makePrinter(QStringLiteral("thermal"));
        const QByteArray defaults = printPage(*plain);
        QVERIFY2(!defaults.isEmpty() && !defaults.contains("~SD25"), defaults.left(400).constData());
    }
};

MARVOLECT_TEST_MAIN(TestPrinterDriver)
#include "tst_printer_driver.moc"
