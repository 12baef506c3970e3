// Printers as the view shows them to the dialogs, against a private cupsd
// ("thermal" with CUPS's sample label driver as the default printer,
// "office" with A4): papers and custom pages, details and limits, print
// width and offset, driver settings on their three levels, and finally a
// server that has no queue left.

#include "../print/cups_fixtures.h"
#include "editor_fixtures.h"
#include "testmain.h"

#include "document/EtkFile.h"
#include "print/PrinterDriver.h"
#include "print/PrinterSettings.h"

#include <QLocale>
#include <QPrinterInfo>
#include <QTemporaryDir>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Builds the tagged form that printerFeatures uses for keys and values; for example
// ppd("Darkness") gives the prefix followed by Darkness.
QString ppd(const QString& name)
{
    return QStringLiteral("{urn:marvolect-vyx:ppd}") + name;
}

// Returns the current value of the feature whose key matches; when none matches it returns
// "(none)", so a missing feature fails the comparison rather than matching an empty string.
QString current(const QVariantList& features, const QString& name)
{
    for (const QVariant& feature : features) {
        const QVariantMap map = feature.toMap();
        if (map.value("key").toString() == ppd(name))
            return map.value("current").toString();
    }
    return QStringLiteral("(none)");
}

// A label on the given printer, carrying driver settings for `carriedFor` when not empty.
EtkDocument labelFor(const QString& printer, const QString& carriedFor = {},
                     const QHash<QString, QString>& options = {})
{
    // One blue rectangle gives the label content, so it can be saved and opened.
    EtkDocument document = withObjects({rectangle(10, 10, 20, 10, Qt::blue)});
    document.printerName = printer;
    // With no `carriedFor`, the document keeps its default printer settings, with nothing carried.
    if (!carriedFor.isEmpty()) {
        document.printerSettings.inLabel = true;
        document.printerSettings.printer = carriedFor;
        document.printerSettings.cups = options;
    }
    return document;
}

} // namespace

class TestLabelViewPrinters : public QObject
{
    Q_OBJECT

    CupsServer server;
    // Every call to opened() writes the same label.etk in this directory, overwriting the previous
    // one.
    QTemporaryDir dir;

    // A view that opened the label from a file, as the user does.
    std::unique_ptr<LabelView> opened(const EtkDocument& document)
    {
        const QString path = dir.filePath(QStringLiteral("label.etk"));
        QString error;
        // Failures are only warned about, so the assertions that follow report the actual symptom.
        if (!saveEtk(path, document, error))
            qWarning("saveEtk: %s", qPrintable(error));
        auto view = std::make_unique<LabelView>();
        view->setSize(QSizeF(532, 332));
        if (!view->openDocument(QUrl::fromLocalFile(path)))
            qWarning("openDocument: %s", qPrintable(view->status()));
        return view;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(server.start(error), qPrintable(error));
    }
    void init() { clearSettings(); }

    // customPaper is requested in every case, and the expected column says whether the view keeps
    // it: only the first two office rows do.
    void namesAndCustomPaper()
    {
        LabelView empty;
        QVERIFY(empty.printerNames().contains(QStringLiteral("office")));
        QCOMPARE(empty.defaultPrinterName(), QStringLiteral("thermal"));

        const struct
        {
            const char* printer;
            QVariantMap map;
            bool custom;
        } cases[] = {
            {"office", {{"pageWidth", 210}, {"pageHeight", 297}}, true},
            {"office", {{"pageWidth", 297.03}, {"pageHeight", 210}}, true},
            {"office", {{"pageWidth", 210}, {"pageHeight", 297}, {"paperId", 9}}, false},
            {"office", {{"autoPageSize", true}}, false},
            {"thermal", {{"pageWidth", 210}, {"pageHeight", 297}}, false},
            {"", {{"pageWidth", 210}, {"pageHeight", 297}}, false},
        };
        for (const auto& c : cases) {
            // A fresh view for each case keeps one case's page from influencing the next.
            auto view = viewWith(labelFor(QString()));
            QVariantMap map = c.map;
            map.insert("printerName", QString::fromLatin1(c.printer));
            map.insert("customPaper", true);
            QVERIFY2(view->setPageSettings(map), qPrintable(view->status()));
            QCOMPARE(view->pageSettings().value("customPaper").toBool(), c.custom);
        }
    }

    void detailsAndLimits()
    {
        LabelView view;
        // Asks for 4 x 6 inch, 101.6 x 152.4 mm, on the label driver.
        QVariantMap details = view.printerDetails(QStringLiteral("thermal"), {{"width", 101.6}, {"height", 152.4}});
        // Exactly 23 keys, so adding or removing a detail must update this count.
        QCOMPARE(details.size(), 23);
        QVERIFY(details.value("labelPage").toBool());
        QString fourBySix;
        // The expected paper name is whichever driver paper lies within 0.05 mm of 4 x 6 inch.
        for (const PrinterPaper& paper : printerPapers(QStringLiteral("thermal"))) {
            if (qAbs(paper.width - 101.6) < 0.05 && qAbs(paper.height - 152.4) < 0.05)
                fourBySix = paper.name;
        }
        QVERIFY(!fourBySix.isEmpty());
        QCOMPARE(details.value("paperName").toString(), fourBySix);
        // The size is compared in tenths of a millimetre to avoid exact floating comparison: 101.6
        // * 10 rounds to 1016.
        QCOMPARE(qRound(details.value("width").toDouble() * 10), 1016);
        QCOMPARE(qRound(details.value("height").toDouble() * 10), 1524);
        QCOMPARE(details.value("maxWidth").toDouble(), 203.2);
        const QVariantList resolutions = details.value("resolutions").toList();
        for (int dpi : {203, 300, 600})
            QVERIFY2(resolutions.contains(dpi), qPrintable(QString::number(dpi)));
        // init cleared the stored settings, so none exist for thermal yet.
        QVERIFY(!details.value("storedSettings").toBool());

        // Papers match in their own orientation only: a paper whose turned size the driver lacks.
        const QList<PrinterPaper> papers = printerPapers(QStringLiteral("thermal"));
        // True when no paper, within 0.5 mm, has this paper's width and height swapped.
        const auto lacksTurned = [&](const PrinterPaper& paper) {
            for (const PrinterPaper& other : papers) {
                if (qAbs(other.width - paper.height) <= 0.5 && qAbs(other.height - paper.width) <= 0.5)
                    return false;
            }
            return true;
        };
        const auto single = std::find_if(papers.begin(), papers.end(), lacksTurned);
        QVERIFY(single != papers.end());
        // The turned size is not matched to the paper, so it falls back to the custom paper name
        // while still counting as a label page.
        details = view.printerDetails(QStringLiteral("thermal"), {{"width", single->height}, {"height", single->width}});
        QCOMPARE(details.value("paperName").toString(), QStringLiteral("Benutzerdefiniert"));
        QVERIFY(details.value("labelPage").toBool());

        // Without a page: the driver's default paper, also for the default printer.
        details = view.printerDetails(QString());
        QCOMPARE(details.value("name").toString(), QStringLiteral("thermal"));
        QVERIFY(!details.value("labelPage").toBool());
        QCOMPARE(details.value("paperName").toString(), details.value("defaultPaper").toString());
        // Compared with Qt's default page size for the queue, rounded to whole millimetres.
        const QSizeF defaultSize = QPrinterInfo::printerInfo(QStringLiteral("thermal")).defaultPageSize().size(
            QPageSize::Millimeter);
        QCOMPARE(qRound(details.value("width").toDouble()), qRound(defaultSize.width()));
        QVERIFY(view.printerDetails(QStringLiteral("nosuch")).isEmpty());

        // Without a user override, the print width in effect equals the detected 203.2 mm.
        const QVariantMap limits = view.printerLimits(QString());
        QCOMPARE(limits.value("printer").toString(), QStringLiteral("thermal"));
        QCOMPARE(limits.value("printWidth").toDouble(), 203.2);
        QCOMPARE(limits.value("detectedPrintWidth").toDouble(), 203.2);
        QCOMPARE(limits.value("userPrintWidth").toBool(), false);
        QCOMPARE(limits.value("mediaWidth").toDouble(), 203.2);
        QVERIFY(limits.value("mediaLength").toDouble() > 0);
        QCOMPARE(view.printerPaperSizes(QStringLiteral("office")).size(), printerPapers("office").size());
        QVERIFY(view.printerPaperSizes(QStringLiteral("nosuch")).isEmpty());
    }

    void printWidthAndOffset()
    {
        // The current locale is saved so it can be restored afterwards; the German default makes
        // the status text use a decimal comma and a thousands dot, as in 1.250,0.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        LabelView view;
        const struct
        {
            double width;
            QString status;
            double inEffect;
        } cases[] = {
            {2000, QStringLiteral("Druckbreite für „thermal“: 1.250,0 mm."), 1250},
            {0.4, QStringLiteral("Druckbreite für „thermal“: 1,0 mm."), 1},
            {0, QStringLiteral("Für „thermal“ gilt wieder die vom Treiber erkannte Druckbreite."), 203.2},
        };
        // The rows show that 2000 mm is clamped to 1250, 0.4 mm is raised to 1, and 0 returns to
        // the driver's detected 203.2 mm; the empty name goes to the default printer.
        for (const auto& c : cases) {
            view.setPrinterPrintWidth(QString(), c.width);
            QCOMPARE(view.status(), c.status);
            QVERIFY(!view.error());
            QCOMPARE(view.printerLimits(QStringLiteral("thermal")).value("printWidth").toDouble(), c.inEffect);
        }
        QLocale::setDefault(previous);

        // The offset 60, -70 is kept as 50, -50, so each axis is clamped to ±50; it applies to
        // thermal only, and office stays at zero.
        view.setPrinterOffset(QString(), 60, -70);
        const QVariantMap offset{{"x", 50.0}, {"y", -50.0}};
        QCOMPARE(view.printerOffset(QStringLiteral("thermal")), offset);
        QCOMPARE(view.printerOffset(QString()), offset);
        QCOMPARE(view.printerOffset(QStringLiteral("office")), (QVariantMap{{"x", 0.0}, {"y", 0.0}}));
    }

    void settingsOfTheViewComeFirst()
    {
        // The stored settings say 25 while the label carries 12, and the label's value wins both
        // by name and for the default printer.
        storePrinterSettings(QStringLiteral("thermal"), R"(["Darkness","25"])");
        auto view = opened(labelFor(QStringLiteral("thermal"), QStringLiteral("thermal"), {{"Darkness", "12"}}));
        QCOMPARE(current(view->printerFeatures(QStringLiteral("thermal")), "Darkness"), ppd("12"));
        QCOMPARE(current(view->printerFeatures(QString()), "Darkness"), ppd("12"));
        QVERIFY(view->printerDetails(QStringLiteral("thermal")).value("storedSettings").toBool());

        // The label drops its settings, then takes them again from the view's entry.
        QVERIFY(view->setPageSettings({{"printerSettingsInLabel", false}}));
        QVERIFY(!view->document().printerSettings.inLabel);
        QVERIFY(view->setPageSettings({{"printerSettingsInLabel", true}}));
        QCOMPARE(view->document().printerSettings.cups.value("Darkness"), QStringLiteral("12"));
        QCOMPARE(view->pageSettings().value("printerSettingsPrinter").toString(), QStringLiteral("thermal"));
    }

    void featureChangesReachTheLabel()
    {
        // When the label carries settings for the queue being changed, the change becomes one undo
        // step and reaches the label; for another queue there is no step and the label keeps 12.
        const struct
        {
            const char* carriedFor;
            int steps;
        } cases[] = {{"thermal", 1}, {"office", 0}};
        for (const auto& c : cases) {
            // Stored settings are checked below, so each case starts from none.
            clearSettings();
            auto view = opened(labelFor(QStringLiteral("thermal"), QString::fromLatin1(c.carriedFor),
                                        {{"Darkness", "12"}}));
            // An empty string means the feature was accepted.
            QCOMPARE(view->setPrinterFeature(QStringLiteral("thermal"), ppd("Darkness"), ppd("25")), QString());
            QCOMPARE(view->undoCount(), c.steps);
            QCOMPARE(current(view->printerFeatures(QStringLiteral("thermal")), "Darkness"), ppd("25"));
            // The change is also written to the stored settings in both cases.
            QVERIFY(storedPrinterSettings(QStringLiteral("thermal")).contains("\"Darkness\",\"25\""));
            QCOMPARE(view->document().printerSettings.cups.value("Darkness"),
                     c.steps ? QStringLiteral("25") : QStringLiteral("12"));
        }

        // Windows driver bytes beside the options: the options count, and
        // the bytes stay in the label.
        clearSettings();
        EtkDocument windows = labelFor(QStringLiteral("thermal"), QStringLiteral("thermal"), {{"Darkness", "12"}});
        // Windows driver bytes sit beside the options; the change updates the options and leaves
        // the bytes exactly as they were.
        windows.printerSettings.devmode = QByteArray(220, 'D');
        auto carried = opened(windows);
        QCOMPARE(current(carried->printerFeatures(QStringLiteral("thermal")), "Darkness"), ppd("12"));
        QCOMPARE(carried->setPrinterFeature(QStringLiteral("thermal"), ppd("Darkness"), ppd("25")), QString());
        QCOMPARE(carried->document().printerSettings.cups.value("Darkness"), QStringLiteral("25"));
        QCOMPARE(carried->document().printerSettings.devmode, QByteArray(220, 'D'));

        auto view = opened(labelFor(QStringLiteral("thermal")));
        // A value the driver does not offer is refused with a message, as is an unknown queue, and
        // neither adds an undo step.
        const QString refused = view->setPrinterFeature(QStringLiteral("thermal"), ppd("Darkness"), ppd("99"));
        QVERIFY(!refused.isEmpty());
        QVERIFY(!view->setPrinterFeature(QStringLiteral("nosuch"), ppd("Darkness"), ppd("5")).isEmpty());
        QCOMPARE(view->undoCount(), 0);
    }

    void driverDialogAndCarriedSettings()
    {
        auto view = viewWith(labelFor(QString()));
        // The label driver offers no properties dialog, so the call is refused with an error
        // status.
        const QVariantMap result = view->editPrinterSettings(QStringLiteral("thermal"), {{"width", 100}});
        QCOMPARE(result, (QVariantMap{{"accepted", false}}));
        QCOMPARE(view->status(), QStringLiteral("Der Druckertreiber stellt keine Eigenschaften bereit."));
        QVERIFY(view->error());
        QVERIFY(!view->showPrinterProperties(QString()));

        // Nothing carried: removing is done, without a step.
        QVERIFY(view->storePrinterSettingsInLabel(false));
        QCOMPARE(view->undoCount(), 0);
        storePrinterSettings(QStringLiteral("thermal"), R"(["Darkness","7"])");
        // The document has no printer of its own, so the default thermal is used and its stored
        // Darkness 7 is copied into the label as one undo step.
        QVERIFY(view->storePrinterSettingsInLabel(true));
        QCOMPARE(view->document().printerSettings.printer, QStringLiteral("thermal"));
        QCOMPARE(view->document().printerSettings.cups.value("Darkness"), QStringLiteral("7"));

        // The status is cleared first; while editing is locked every edit is refused, so the undo
        // count stays at 1 and the carried settings remain.
        view->setEditingLocked(true);
        view->setStatus(QString(), false);
        QVERIFY(!view->storePrinterSettingsInLabel(false));
        QVERIFY(!view->storePrinterSettingsInLabel(true));
        QVERIFY(!view->setPageSettings({{"printerSettingsInLabel", false}}));
        QVERIFY(!view->setLinkedLabels(QStringLiteral("a.etk=1")));
        QCOMPARE(view->undoCount(), 1);
        QVERIFY(view->document().printerSettings.inLabel);
    }

    // Last: takes every queue away.
    void serverWithoutQueues()
    {
        QString error;
        // Test functions run in declaration order, so deleting every queue here, "raw" included,
        // leaves the earlier tests unaffected.
        for (const char* queue : {"thermal", "office", "raw"})
            QVERIFY2(runProgram({QStringLiteral("lpadmin"), QStringLiteral("-x"), QString::fromLatin1(queue)}, error),
                     qPrintable(error));
        // With no queue left, every query returns empty and both feature changes and the
        // properties dialog fail with error statuses.
        auto view = viewWith(labelFor(QString()));
        QVERIFY(view->printerNames().isEmpty());
        QVERIFY(view->defaultPrinterName().isEmpty());
        QVERIFY(view->printerDetails(QString()).isEmpty());
        QVERIFY(view->printerLimits(QString()).isEmpty());
        QVERIFY(view->printerPaperSizes(QString()).isEmpty());
        QVERIFY(view->printerFeatures(QString()).isEmpty());
        QCOMPARE(view->setPrinterFeature(QString(), ppd("Darkness"), ppd("5")),
                 QStringLiteral("Die Einstellung konnte nicht übernommen werden."));
        QVERIFY(!view->showPrinterProperties(QString()));
        QCOMPARE(view->status(), QStringLiteral("Es ist kein Drucker verfügbar."));
        QVERIFY(view->error());
    }
};

MARVOLECT_TEST_MAIN(TestLabelViewPrinters)
#include "tst_labelview_printers.moc"
