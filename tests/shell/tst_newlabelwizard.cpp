// The new-label wizard in the main window against the private cupsd: the
// medium it guesses from the default queue's papers, whether a sheet layout
// fits, the page-settings map it hands on, and a map the label refuses.

#include "../print/cups_fixtures.h"
#include "helpers_mainwindow.h"
#include "helpers_quick.h"
#include "language/Translation.h"

using namespace marvolect;
using testing::MainWindow;

namespace {

// A thermal label printer: its widest paper is 104 mm across.
QByteArray labelPrinterPpd()
{
    // Sizes are in points: 295 × 425 is the default 104 × 150 mm paper and 283 × 142 the 100 × 50
    // mm one, each given alike for PageSize, PageRegion, ImageableArea and PaperDimension.
    return QByteArrayLiteral(R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "LABEL.PPD"
*Manufacturer: "Marvolect"
*Product: "(Label Test)"
*ModelName: "Marvolect Label Test"
*ShortNickName: "Marvolect Label Test"
*NickName: "Marvolect Label Test"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: w295h425
*PageSize w295h425/104 x 150 mm: "<</PageSize[295 425]>>setpagedevice"
*PageSize w283h142/100 x 50 mm: "<</PageSize[283 142]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: w295h425
*PageRegion w295h425/104 x 150 mm: "<</PageSize[295 425]>>setpagedevice"
*PageRegion w283h142/100 x 50 mm: "<</PageSize[283 142]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: w295h425
*ImageableArea w295h425/104 x 150 mm: "0 0 295 425"
*ImageableArea w283h142/100 x 50 mm: "0 0 283 142"
*DefaultPaperDimension: w295h425
*PaperDimension w295h425/104 x 150 mm: "295 425"
*PaperDimension w283h142/100 x 50 mm: "283 142"
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)ppd");
}

} // namespace

// Drives the main window's wizard against queues on a private print server that lives for the
// whole class; a function that needs a certain default queue sets it with lpadmin before opening
// the wizard.
class NewLabelWizardTest : public QObject
{
    Q_OBJECT

    testing::CupsServer server;

    // Runs lpadmin with the given arguments; a failure is printed as a warning and returned as
    // false, so callers can QVERIFY it.
    bool lpadmin(const QStringList& arguments)
    {
        QString error;
        if (!testing::runProgram(QStringList{QStringLiteral("lpadmin")} + arguments, error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }

    // The window with a new label and its wizard open, on the private server.
    QObject* openWizard(MainWindow& main)
    {
        QString error;
        // A window that fails to start yields null, which each test checks before touching the
        // wizard.
        if (!main.start({}, error)) {
            qWarning("%s", qPrintable(error));
            return nullptr;
        }
        server.use(); // the harness points CUPS nowhere
        // The window's call for a new label must return true, and the wizard is then looked up by
        // its object name.
        if (!main.call("newEtikettWizard").toBool())
            return nullptr;
        return main.object(QStringLiteral("newLabelWizard"));
    }

    // The page-settings map the wizard would hand on for its current choices, read through its
    // invokable method.
    static QVariantMap values(QObject* wizard) { return testing::invoke(wizard, "values").toMap(); }
    static bool checked(MainWindow& main, const char* name)
    {
        return main.item(QLatin1String(name))->property("checked").toBool();
    }
    // Sets a measure through the item's setNumericText method rather than a property, passing the
    // number as its one argument.
    static void setMeasure(MainWindow& main, const char* name, double value)
    {
        testing::invoke(main.item(QLatin1String(name)), "setNumericText", {value});
    }

    // One window for the functions and rows that can share it (made last,
    // dropped first).
    testing::SharedWindow m_window;

private slots:
    // German is set first, so every title, summary and message compared below is German text.
    void initTestCase()
    {
        setProgramLanguage(QStringLiteral("de"));
        QString error;
        QVERIFY2(server.start(error), qPrintable(error));
        // The PPD goes into the server's folder and is handed to lpadmin -P; -E enables the queue
        // and -v gives it a file device at the output path the server picks.
        const QString ppd = server.folder() + QStringLiteral("/label.ppd");
        QFile file(ppd);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(labelPrinterPpd());
        file.close();
        QVERIFY(lpadmin({QStringLiteral("-p"), QStringLiteral("etiketten"), QStringLiteral("-E"), QStringLiteral("-v"),
                         QStringLiteral("file://") + server.outputPath(QStringLiteral("etiketten")),
                         QStringLiteral("-P"), ppd}));
    }

    void labelPrinterStartsOnARoll()
    {
        // -d makes the queue the server's default, which the wizard is expected to preselect.
        QVERIFY(lpadmin({QStringLiteral("-d"), QStringLiteral("etiketten")}));
        // A window of its own rather than the shared one, since this test finishes a label and
        // leaves a document behind.
        MainWindow main;
        QObject* wizard = openWizard(main);
        QVERIFY(wizard && wizard->property("visible").toBool());
        QCOMPARE(wizard->property("title").toString(), QStringLiteral("Neues Etikett – Schritt 1 von 3"));
        QCOMPARE(main.item(QStringLiteral("wizardPrinter"))->property("currentText").toString(),
                 QStringLiteral("etiketten"));
        QVERIFY(checked(main, "wizardRoll"));
        main.saveForLooking(QStringLiteral("wizard-1"));
        const QVariantMap map = values(wizard);
        QCOMPARE(map.value(QStringLiteral("printerName")).toString(), QStringLiteral("etiketten"));
        QVERIFY(map.value(QStringLiteral("autoPageSize")).toBool());
        // Label and page are expected at 100 × 50 mm, the PPD's second paper rather than its 104 ×
        // 150 mm default, with one column and paperId 0 for a roll.
        QCOMPARE(map.value(QStringLiteral("labelWidth")).toDouble(), 100.0);
        QCOMPARE(map.value(QStringLiteral("labelHeight")).toDouble(), 50.0);
        QCOMPARE(map.value(QStringLiteral("pageWidth")).toDouble(), 100.0);
        QCOMPARE(map.value(QStringLiteral("pageHeight")).toDouble(), 50.0);
        QCOMPARE(map.value(QStringLiteral("columns")).toInt(), 1);
        QCOMPARE(map.value(QStringLiteral("paperId")).toInt(), 0);

        // Through the steps to the new label.
        main.click(main.item(QStringLiteral("wizardNext")));
        // Two Next clicks reach the third step, where the summary is shown and Next reads
        // Fertigstellen; the third click finishes.
        main.click(main.item(QStringLiteral("wizardNext")));
        // The numbers are formatted with the test's default QLocale to one decimal, so the
        // expected text follows whatever locale the test runs under.
        QCOMPARE(main.text(QStringLiteral("wizardSummary")),
                 QStringLiteral("Drucker: etiketten\nEtikett: %1 × %2 mm\nRolle, Seite = Etikett")
                     .arg(QLocale().toString(100.0, 'f', 1), QLocale().toString(50.0, 'f', 1)));
        QCOMPARE(main.item(QStringLiteral("wizardNext"))->property("text").toString(), QStringLiteral("Fertigstellen"));
        main.click(main.item(QStringLiteral("wizardNext")));
        QTRY_VERIFY(!wizard->property("visible").toBool());
        // Finishing leaves exactly one document, whose page settings carry the wizard's page width
        // and printer.
        QCOMPARE(main.documents().size(), 1);
        QCOMPARE(main.editor()->pageSettings().value(QStringLiteral("pageWidth")).toDouble(), 100.0);
        QCOMPARE(main.editor()->pageSettings().value(QStringLiteral("printerName")).toString(),
                 QStringLiteral("etiketten"));
    }

    void officePrinterStartsOnA4Sheets()
    {
        QVERIFY(lpadmin({QStringLiteral("-d"), QStringLiteral("office")}));
        // The shared window is used here and by the next two functions, each opening a new wizard
        // in it.
        MainWindow& main = m_window.get();
        QObject* wizard = openWizard(main);
        QVERIFY(wizard);
        QVERIFY(checked(main, "wizardSheet"));
        QVERIFY(main.item(QStringLiteral("wizardPaper"))->property("currentText").toString().startsWith(
            QStringLiteral("A4 (210 × 297 mm)")));
        const QVariantMap map = values(wizard);
        QVERIFY(!map.value(QStringLiteral("autoPageSize")).toBool());
        // Three 70 mm columns fill the 210 mm width exactly, and eight 37 mm rows take 296 of the
        // 297 mm height.
        QCOMPARE(map.value(QStringLiteral("columns")).toInt(), 3);
        QCOMPARE(map.value(QStringLiteral("rows")).toInt(), 8);
        QCOMPARE(map.value(QStringLiteral("labelWidth")).toDouble(), 70.0);
        QCOMPARE(map.value(QStringLiteral("labelHeight")).toDouble(), 37.0);
        QVERIFY(map.value(QStringLiteral("paperId")).toInt() != 0);
        // Cancelling takes the new label away again.
        main.click(main.item(QStringLiteral("wizardCancel")));
        QTRY_VERIFY(!wizard->property("visible").toBool());
        // The cancelled label is removed, so the shared window holds no document afterwards.
        QCOMPARE(main.documents().size(), 0);
    }

    void sheetFits_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("fits");
        // On a 210 mm wide A4 sheet, 3 × 70 = 210 fits and 4 × 70 = 280 does not.
        QTest::newRow("3 × 70 mm on A4") << 3 << true;
        QTest::newRow("4 × 70 mm on A4") << 4 << false;
    }
    void sheetFits()
    {
        QFETCH(int, columns);
        QFETCH(bool, fits);
        QVERIFY(lpadmin({QStringLiteral("-d"), QStringLiteral("office")}));
        MainWindow& main = m_window.get();
        QObject* wizard = openWizard(main);
        QVERIFY(wizard);
        // One Next reaches step 1, where the column count is set straight on the item's value
        // property.
        main.click(main.item(QStringLiteral("wizardNext")));
        main.item(QStringLiteral("wizardColumns"))->setProperty("value", columns);
        main.saveForLooking(QStringLiteral("wizard-2"));
        QCOMPARE(testing::invoke(wizard, "fits").toBool(), fits);
        main.click(main.item(QStringLiteral("wizardNext")));
        // A fitting layout moves on to step 2 with no message; one that does not fit stays on step
        // 1 and shows the German message.
        QCOMPARE(wizard->property("step").toInt(), fits ? 2 : 1);
        QCOMPARE(main.text(QStringLiteral("wizardMessage")),
                 fits ? QString() : QStringLiteral("Die Etiketten passen mit diesen Maßen nicht auf das gewählte Papier."));
    }

    void pageSettingsMap_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("pageWidth");
        QTest::addColumn<double>("pageHeight");
        QTest::addColumn<double>("marginRight");
        QTest::addColumn<double>("marginBottom");
        // The margins are what the labels leave: portrait 210 − 3 × 70 = 0 and 297 − 8 × 37 = 1;
        // landscape turns the page to 297 × 210, leaving 297 − 3 × 70 = 87 and 210 − 5 × 37 = 25.
        QTest::newRow("8 × 37 on 297") << false << 8 << 210.0 << 297.0 << 0.0 << 1.0;
        QTest::newRow("landscape") << true << 5 << 297.0 << 210.0 << 87.0 << 25.0;
    }
    void pageSettingsMap()
    {
        QFETCH(bool, landscape);
        QFETCH(int, rows);
        QFETCH(double, pageWidth);
        QFETCH(double, pageHeight);
        QFETCH(double, marginRight);
        QFETCH(double, marginBottom);
        QVERIFY(lpadmin({QStringLiteral("-d"), QStringLiteral("office")}));
        MainWindow& main = m_window.get();
        QObject* wizard = openWizard(main);
        QVERIFY(wizard);
        // No step is taken; the map is read straight after the orientation and row count change.
        main.item(QStringLiteral("wizardLandscape"))->setProperty("checked", landscape);
        main.item(QStringLiteral("wizardRows"))->setProperty("value", rows);
        const QVariantMap map = values(wizard);
        QCOMPARE(map.value(QStringLiteral("pageWidth")).toDouble(), pageWidth);
        QCOMPARE(map.value(QStringLiteral("pageHeight")).toDouble(), pageHeight);
        QCOMPARE(map.value(QStringLiteral("marginRight")).toDouble(), marginRight);
        QCOMPARE(map.value(QStringLiteral("marginBottom")).toDouble(), marginBottom);
        QCOMPARE(map.value(QStringLiteral("rows")).toInt(), rows);
    }

    void refusedMapKeepsTheWizardOpen()
    {
        QVERIFY(lpadmin({QStringLiteral("-d"), QStringLiteral("etiketten")}));
        // A fresh window, since this wizard stays open with its document.
        MainWindow main;
        QObject* wizard = openWizard(main);
        QVERIFY(wizard);
        main.click(main.item(QStringLiteral("wizardNext")));
        // A 2000 mm width is entered on the roll queue's label, which the label then refuses when
        // the wizard finishes.
        setMeasure(main, "wizardLabelWidth", 2000);
        main.click(main.item(QStringLiteral("wizardNext")));
        main.click(main.item(QStringLiteral("wizardNext")));
        // The wizard counts as finished yet stays visible, shows the editor's status text as its
        // message and keeps the document.
        QVERIFY(wizard->property("finished").toBool());
        QVERIFY(wizard->property("visible").toBool());
        QVERIFY(!main.editor()->status().isEmpty());
        QCOMPARE(main.text(QStringLiteral("wizardMessage")), main.editor()->status());
        QCOMPARE(main.documents().size(), 1);
    }

    // Last: the queues go away.
    void serverWithoutQueuesGivesAnA4Sheet()
    {
        // QtTest runs private slots in declaration order, which keeps every queue in place for the
        // functions above; each removal is checked.
        for (const char* queue : {"etiketten", "office", "thermal", "raw"})
            QVERIFY(lpadmin({QStringLiteral("-x"), QLatin1String(queue)}));
        MainWindow main;
        QObject* wizard = openWizard(main);
        QVERIFY(wizard);
        // With no queue the printer list is empty and the wizard falls back to an A4 sheet with no
        // printer name and paperId 0.
        QCOMPARE(main.item(QStringLiteral("wizardPrinter"))->property("count").toInt(), 0);
        QVERIFY(checked(main, "wizardSheet"));
        const QVariantMap map = values(wizard);
        QCOMPARE(map.value(QStringLiteral("printerName")).toString(), QString());
        QCOMPARE(map.value(QStringLiteral("pageWidth")).toDouble(), 210.0);
        QCOMPARE(map.value(QStringLiteral("pageHeight")).toDouble(), 297.0);
        QCOMPARE(map.value(QStringLiteral("paperId")).toInt(), 0);
        main.click(main.item(QStringLiteral("wizardNext")));
        main.click(main.item(QStringLiteral("wizardNext")));
        // With no printer chosen, the summary names the default printer in German.
        QVERIFY(main.text(QStringLiteral("wizardSummary")).startsWith(QStringLiteral("Drucker: Standarddrucker\n")));
        main.saveForLooking(QStringLiteral("wizard-3"));
    }
};

MARVOLECT_DESKTOP_TEST_MAIN(NewLabelWizardTest)
#include "tst_newlabelwizard.moc"
