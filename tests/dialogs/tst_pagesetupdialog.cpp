// The page setup dialog over a real label view and a private CUPS server:
// margins of reversed grids, the turn in preview and map, what the map
// carries (database keys, background), the printer limits that block OK,
// templates stored by name, the driver features of the chosen printer, the
// linked-label draft, and the map applied as one undo step.

#include "helpers_dialogs.h"

#include "../print/cups_fixtures.h"
#include "../shell/helpers_mainwindow.h"
#include "language/Translation.h"
#include "print/PrinterSettings.h"

#include <QBuffer>
#include <QLineEdit>
#include <QSignalSpy>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// A sheet of `columns` labels 30 × 20 mm, 2 mm apart, on a 110 × 50 mm page.
EtkDocument strip(int rotation, int columns)
{
    // Builds on the plain page so the label grid is fixed: at a pitch of 30 + 2 = 32 mm, three
    // columns take 3 × 30 + 2 × 2 = 94 mm of the 110 mm width, leaving 16 mm for the left and
    // right margins together.
    EtkDocument document = page(110, 50);
    document.labelWidth = 30;
    document.labelHeight = 20;
    document.columns = columns;
    document.spacingX = 2;
    document.spacingY = 0;
    document.rotation = rotation;
    return document;
}

QByteArray pngBytes()
{
    // Encodes a tiny 4 × 4 black image as PNG in memory; the background case calls this again
    // after undo to compare the restored bytes.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestPageSetupDialog : public QObject
{
    Q_OBJECT

    CupsServer server;

    // The harness points CUPS at no server; these cases use the private one.
    void useServer()
    {
        // The socket lives in the private server's folder; the environment variable and the CUPS
        // library's in-process server setting both point at it, so queue lookups made through
        // either reach this server.
        const QByteArray socket = QFile::encodeName(server.folder() + QStringLiteral("/cups.sock"));
        qputenv("CUPS_SERVER", socket);
        cupsSetServer(socket.constData());
    }

    // The dialog loaded with the view's label and opened.
    QObject* openDialog(DialogHarness& harness, const EtkDocument& document)
    {
        // Point at the private server before the label opens, so the dialog sees its queues from
        // the start.
        useServer();
        if (!harness.openLabel(document))
            return nullptr;
        // Each failure returns nullptr, which the calling test turns into a failed QVERIFY.
        QObject* dialog = harness.create(QStringLiteral("PageSetupDialog"));
        if (!dialog)
            return nullptr;
        // The dialog is filled from the view's current page settings before it is shown, so its
        // fields start from the opened label.
        DialogHarness::call(dialog, "load", {harness.view()->pageSettings()});
        return harness.open(dialog) ? dialog : nullptr;
    }

    // The window in German and English, for looking at.
    static void look(DialogHarness& harness, const char* name)
    {
        // The German image is saved first; after the English one the language is switched back, so
        // later tx() comparisons in the same case still see German texts.
        harness.saveForLooking(qPrintable(QLatin1String(name) + QStringLiteral("-de.png")));
        applyProgramLanguage(QStringLiteral("en"));
        harness.engine().retranslate();
        harness.saveForLooking(qPrintable(QLatin1String(name) + QStringLiteral("-en.png")));
        applyProgramLanguage(QStringLiteral("de"));
        harness.engine().retranslate();
    }

    // Whether a visible text of the window (a tool tip's too) reads `text`.
    static bool shownText(DialogHarness& harness, const QString& text)
    {
        // Breadth-first walk from the window's content item. An invisible item is skipped with its
        // whole subtree, so a text only counts while it and every ancestor are visible.
        QList<QQuickItem*> pending{harness.window()->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            if (!item->isVisible())
                continue;
            if (item->inherits("QQuickText") && item->property("text").toString() == text)
                return true;
            pending.append(item->childItems());
        }
        return false;
    }

    static QVariantMap allValues(QObject* dialog)
    {
        // The dialog's own collected map, the same shape that OK sends with applyRequested.
        return DialogHarness::call(dialog, "allValues").toMap();
    }

    // The dialog on a label for the printer, without stored driver settings.
    QObject* openForPrinter(DialogHarness& harness, EtkDocument& document, const QString& printer)
    {
        // Stored driver settings for the printer are cleared first, so each case starts from the
        // queue's defaults rather than from what an earlier case saved.
        document.printerName = printer;
        storePrinterSettings(printer, {});
        return openDialog(harness, document);
    }

    // Arrow keys on a closed combo box choose the next entry.
    static void chooseByKey(DialogHarness& harness, const QString& name, Qt::Key key)
    {
        // QVERIFY here only returns from this helper on failure; the key is sent only if the combo
        // box exists.
        QQuickItem* box = harness.control(name);
        QVERIFY(box);
        // The box must hold focus, or the arrow key would go to whatever item had it before.
        box->forceActiveFocus(Qt::TabFocusReason);
        harness.key(key);
    }

    static double fieldValue(DialogHarness& harness, const char* name)
    {
        // Reads the parsed numeric value rather than the shown text, so locale digit and decimal
        // separators don't affect the comparison.
        return harness.control(QLatin1String(name))->property("numericValue").toDouble();
    }

private slots:
    void initTestCase()
    {
        QString error;
        // The server starts once for the whole class; every case that calls useServer shares it.
        QVERIFY2(server.start(error), qPrintable(error));
        // Adds the "custom" queue, whose PPD the numeric-option case relies on.
        QVERIFY2(server.addQueue(QStringLiteral("custom"), customParameterPpd(), error), qPrintable(error));
    }

    // At 180° the stored first label is the right one: the dialog shows the
    // physical left margin and sends the stored position back.
    void reversedGridMargins()
    {
        DialogHarness harness;
        EtkDocument document = strip(180, 3);
        // The stored first label is the rightmost one: 69 = 5 + 2 × 32, its right edge at 99 mm.
        document.firstX = 69; // left margin 5 plus two pitches of 32
        document.firstY = 5;
        document.marginRight = 5;
        document.marginBottom = 5;
        QObject* dialog = openDialog(harness, document);
        QVERIFY(dialog);
        // Physical left margin is 69 − 2 × 32 = 5; right is 110 − 99 = 11; bottom is 50 − 5 − 20 =
        // 25.
        QCOMPARE(fieldValue(harness, "marginLeftField"), 5.0);
        QCOMPARE(fieldValue(harness, "marginRightField"), 11.0);
        QCOMPARE(fieldValue(harness, "marginBottomField"), 25.0);

        // OK before "Abbrechen", the order of every dialog of the program.
        QVERIFY(harness.control(QStringLiteral("pageSetupOk"))->mapToScene({}).x()
                < harness.control(QStringLiteral("pageSetupCancel"))->mapToScene({}).x());
        // The spy must exist before the click, or the emission made during the click would be
        // lost.
        QSignalSpy requested(dialog, SIGNAL(applyRequested(QVariant)));
        QVERIFY(harness.click(QStringLiteral("pageSetupOk")));
        QCOMPARE(requested.size(), 1);
        const QVariantMap values = requested.first().first().toMap();
        // The stored, unturned positions come back unchanged, not the physical margins shown in
        // the fields.
        QCOMPARE(values.value(QStringLiteral("firstX")).toDouble(), 69.0);
        QCOMPARE(values.value(QStringLiteral("marginRight")).toDouble(), 5.0);
        QCOMPARE(values.value(QStringLiteral("firstY")).toDouble(), 5.0);
        QCOMPARE(values.value(QStringLiteral("marginBottom")).toDouble(), 5.0);

        // A typed right margin moves the left one; the stored position follows.
        QVERIFY(harness.type(QStringLiteral("marginRightField"), QStringLiteral("13")));
        // 110 − 94 − 13 = 3 mm left margin, so the stored first label moves to 3 + 64 = 67. The
        // field may update asynchronously, hence the try-compare.
        QTRY_COMPARE(fieldValue(harness, "marginLeftField"), 3.0);
        QCOMPARE(allValues(dialog).value(QStringLiteral("firstX")).toDouble(), 67.0);
    }

    // "90° links" on a 0° label: the preview turns, the map keeps the
    // unturned sizes.
    void quarterTurn()
    {
        DialogHarness harness;
        // A 100 × 60 mm page at 0°.
        QObject* dialog = openDialog(harness, page(100, 60));
        QVERIFY(dialog);
        QCOMPARE(harness.control(QStringLiteral("previewSheet"))->property("text").toString(),
                 tx("Seite") + QStringLiteral(": 100 × 60 mm"));
        QQuickItem* rotation = harness.control(QStringLiteral("rotationList"));
        QVERIFY(rotation);
        rotation->forceActiveFocus(Qt::TabFocusReason);
        // One step down in the rotation list selects index 1, which the dialog's turn() reports as
        // 90 degrees.
        harness.key(Qt::Key_Down);
        QCOMPARE(rotation->property("currentIndex").toInt(), 1);
        QCOMPARE(DialogHarness::call(dialog, "turn").toInt(), 90);
        // Preview swaps width and height for the turn: 100 × 60 becomes 60 × 100 for both sheet
        // and label.
        QCOMPARE(harness.control(QStringLiteral("previewSheet"))->property("text").toString(),
                 tx("Seite") + QStringLiteral(": 60 × 100 mm"));
        QCOMPARE(harness.control(QStringLiteral("previewLabel"))->property("text").toString(),
                 tx("Etikett") + QStringLiteral(": 60 × 100 mm"));
        const QVariantMap values = allValues(dialog);
        // The map carries the rotation as 90 but keeps the label and page sizes unturned, so
        // applying it does not swap the stored measures.
        QCOMPARE(values.value(QStringLiteral("rotation")).toInt(), 90);
        QCOMPARE(values.value(QStringLiteral("labelWidth")).toDouble(), 100.0);
        QCOMPARE(values.value(QStringLiteral("pageWidth")).toDouble(), 100.0);
        look(harness, "pagesetup-page");

        // An invalid measure empties the preview texts and blocks OK.
        QVERIFY(harness.click(QStringLiteral("tabLabel")));
        // A zero label width makes the measures invalid; the label preview falls back to a dash.
        QVERIFY(harness.type(QStringLiteral("labelWidthField"), QStringLiteral("0")));
        QCOMPARE(harness.control(QStringLiteral("previewLabel"))->property("text").toString(),
                 tx("Etikett") + QStringLiteral(": –"));
        // Invalid measures disable OK and show the entry hint in the message line.
        QVERIFY(!harness.control(QStringLiteral("pageSetupOk"))->isEnabled());
        QCOMPARE(harness.control(QStringLiteral("pageSetupMessage"))->property("text").toString(),
                 tx("Bitte gültige Seiten- und Etikettenmaße eingeben."));
    }

    // Without a database connection the tab is off and the stored print
    // settings stay out of the map; no background key unless removed.
    void databaseAndBackground()
    {
        DialogHarness harness;
        EtkDocument document = page(100, 60);
        // The label carries a stored background image, so the print tab has something to remove.
        document.background = pngBytes();
        QObject* dialog = openDialog(harness, document);
        QVERIFY(dialog);
        QQuickItem* databaseTab = harness.control(QStringLiteral("tabDatabase"));
        // The harness label has no database connection, so the database tab starts disabled.
        QVERIFY(!databaseTab->isEnabled());
        // It is greyed beside the tabs that are not open, and says why.
        const auto textColour = [](QQuickItem* tab) {
            // A tab's text colour is read from its content item; the disabled tab must differ from
            // an enabled but unselected tab.
            return tab->property("contentItem").value<QQuickItem*>()->property("color").value<QColor>();
        };
        QVERIFY(textColour(databaseTab) != textColour(harness.control(QStringLiteral("tabLinks"))));
        // Hovering the disabled tab shows a tool tip with the reason; shownText finds it in the
        // window's item tree.
        QTest::mouseMove(harness.window(), DialogHarness::sceneRect(databaseTab).center().toPoint());
        const QString reason = tx("Erst verfügbar, wenn das Etikett eine Datenbankverbindung hat (Datenbank › Verbindung "
                                  "definieren…).");
        QTRY_VERIFY(shownText(harness, reason));
        harness.saveForLooking("pagesetup-database-tab.png");
        // Moving the pointer to the corner hides the tool tip again before the map is read.
        QTest::mouseMove(harness.window(), QPoint(2, 2));
        QVariantMap values = allValues(dialog);
        // No database connection keeps the print-mode and quantity keys out; an untouched
        // background sends no key, so applying cannot change the image.
        QVERIFY(!values.contains(QStringLiteral("databasePrintMode")));
        QVERIFY(!values.contains(QStringLiteral("quantityField")));
        QVERIFY(!values.contains(QStringLiteral("background")));

        QVERIFY(harness.click(QStringLiteral("tabPrint")));
        QCOMPARE(harness.control(QStringLiteral("backgroundText"))->property("text").toString(),
                 tx("Hintergrundbild gespeichert"));
        look(harness, "pagesetup-print");
        // Removing the image disables the remove button, so it can't be pressed twice.
        QVERIFY(harness.click(QStringLiteral("removeBackground")));
        QCOMPARE(harness.control(QStringLiteral("backgroundText"))->property("text").toString(),
                 tx("Kein Hintergrundbild"));
        QVERIFY(!harness.control(QStringLiteral("removeBackground"))->isEnabled());
        values = allValues(dialog);
        // After removal the background key is present with an empty string, which tells
        // setPageSettings to clear the image.
        QCOMPARE(values.value(QStringLiteral("background")), QVariant(QString()));

        // Applied, the image is gone in one undo step.
        QVERIFY(harness.view()->setPageSettings(values));
        QVERIFY(harness.view()->document().background.isEmpty());
        QVERIFY(harness.view()->undo());
        QCOMPARE(harness.view()->document().background, pngBytes());
        // No further undo exists, so the removal made exactly one step.
        QVERIFY(!harness.view()->canUndo());
    }

    // A print width of 104 mm blocks a 105 mm sheet; set to 104.96 mm in
    // "Druckerinfo" the same sheet passes.
    void printWidthBlocksOk()
    {
        DialogHarness harness;
        EtkDocument document = page(105, 50);
        document.printerName = QStringLiteral("thermal");
        useServer();
        // The printer's print width is set before the dialog opens, so the limit check on load
        // already sees 104 mm against a 105 mm page.
        harness.view()->setPrinterPrintWidth(QStringLiteral("thermal"), 104);
        QObject* dialog = openDialog(harness, document);
        QVERIFY(dialog);
        QCOMPARE(harness.control(QStringLiteral("printerList"))->property("currentText").toString(),
                 QStringLiteral("thermal"));
        // 105 > 104 mm, so OK starts disabled and the message names printer, limit and page width.
        QVERIFY(!harness.control(QStringLiteral("pageSetupOk"))->isEnabled());
        QCOMPARE(harness.control(QStringLiteral("pageSetupMessage"))->property("text").toString(),
                 tx("„%1“ druckt höchstens %2 mm breit, die Seite ist %3 mm breit. Seite schmaler wählen oder die "
                    "Druckbreite unter „Druckerinfo“ ändern.")
                     .arg(QStringLiteral("thermal"), QStringLiteral("104"), QStringLiteral("105")));

        QVERIFY(harness.click(QStringLiteral("printerInfoButton")));
        // The printer info panel may appear after a delay, so the width field is waited for.
        QTRY_VERIFY(harness.control(QStringLiteral("printerInfoWidth")));
        QCOMPARE(fieldValue(harness, "printerInfoWidth"), 104.0);
        look(harness, "pagesetup-printerinfo");
        QVERIFY(harness.control(QStringLiteral("printerInfoText"))
                    ->property("text").toString().startsWith(QStringLiteral("thermal\n")));
        QVERIFY(harness.control(QStringLiteral("printerInfoDetected"))->isEnabled());
        // Raising the width to 106 mm and applying it lifts the block; the message control then
        // disappears entirely.
        QVERIFY(harness.type(QStringLiteral("printerInfoWidth"), QStringLiteral("106")));
        QVERIFY(harness.click(QStringLiteral("printerInfoApply")));
        QVERIFY(harness.control(QStringLiteral("pageSetupOk"))->isEnabled());
        QVERIFY(!harness.control(QStringLiteral("pageSetupMessage")));

        // The tolerance is 0.05 mm beyond the print width.
        for (const auto& [width, accepted] : {std::pair{104.96, true}, std::pair{104.94, false}}) {
            // With the 0.05 mm tolerance, 104.96 + 0.05 = 105.01 covers the 105 mm page, while
            // 104.94 + 0.05 = 104.99 falls short and OK stays off.
            harness.view()->setPrinterPrintWidth(QStringLiteral("thermal"), width);
            // The dialog doesn't watch the view's width setting, so refreshLimits is called to
            // recheck after each change.
            DialogHarness::call(dialog, "refreshLimits");
            QCOMPARE(harness.control(QStringLiteral("pageSetupOk"))->isEnabled(), accepted);
        }
    }

    // On an A4 layout for a narrow printer, "Seitengröße aus Etikettenmaßen
    // berechnen" makes the page the label's size (margins 0), which the
    // printer takes; unticked at once, A4 and its margins come back.
    void automaticPageTakesTheLabelSize()
    {
        DialogHarness harness;
        // An A4 sheet, far wider than the 104 mm the printer takes, so OK starts blocked.
        EtkDocument document = page(210, 297);
        document.labelWidth = 50;
        document.labelHeight = 25;
        document.printerName = QStringLiteral("thermal");
        useServer();
        harness.view()->setPrinterPrintWidth(QStringLiteral("thermal"), 104);
        QObject* dialog = openDialog(harness, document);
        QVERIFY(dialog);
        QVERIFY(!harness.control(QStringLiteral("pageSetupOk"))->isEnabled());
        // Right margin 210 − 50 = 160; bottom margin 297 − 25 = 272.
        QCOMPARE(fieldValue(harness, "marginRightField"), 160.0);

        QVERIFY(harness.click(QStringLiteral("tabPage")));
        // Ticking the box sizes the page to the label, 50 × 25 mm with all margins 0, which fits
        // within 104 mm.
        QVERIFY(harness.click(QStringLiteral("autoPageBox")));
        QCOMPARE(harness.control(QStringLiteral("computedPageWidth"))->property("text").toString(),
                 QLocale().toString(50.0, 'f', 2));
        QCOMPARE(harness.control(QStringLiteral("computedPageHeight"))->property("text").toString(),
                 QLocale().toString(25.0, 'f', 2));
        for (const char* margin : {"marginLeftField", "marginTopField", "marginRightField", "marginBottomField"})
            QCOMPARE(fieldValue(harness, margin), 0.0);
        QVERIFY(!harness.control(QStringLiteral("pageSetupMessage")));
        QVERIFY(harness.control(QStringLiteral("pageSetupOk"))->isEnabled());
        const QVariantMap values = allValues(dialog);
        QCOMPARE(values.value(QStringLiteral("pageWidth")).toDouble(), 50.0);
        QCOMPARE(values.value(QStringLiteral("pageHeight")).toDouble(), 25.0);
        harness.saveForLooking("pagesetup-automatic-page.png");

        // Unticking restores the previous A4 size and its margins, not the computed ones.
        QVERIFY(harness.click(QStringLiteral("autoPageBox")));
        QCOMPARE(fieldValue(harness, "pageWidthField"), 210.0);
        QCOMPARE(fieldValue(harness, "pageHeightField"), 297.0);
        QCOMPARE(fieldValue(harness, "marginRightField"), 160.0);
        QCOMPARE(fieldValue(harness, "marginBottomField"), 272.0);
    }

    // A typed page width shows like its neighbours once Tab leaves it.
    void typedWidthTakesTheNotation()
    {
        DialogHarness harness;
        QObject* dialog = openDialog(harness, page(100, 60));
        QVERIFY(dialog);
        QVERIFY(harness.click(QStringLiteral("tabPage")));
        QVERIFY(harness.type(QStringLiteral("pageWidthField"), QStringLiteral("120")));
        // Leaving the field with Tab reformats the typed "120" to the two-decimal locale form the
        // height field already uses.
        harness.key(Qt::Key_Tab);
        QCOMPARE(harness.control(QStringLiteral("pageWidthField"))->property("text").toString(), QLocale().toString(120.0, 'f', 2));
        QCOMPARE(harness.control(QStringLiteral("pageHeightField"))->property("text").toString(), QLocale().toString(60.0, 'f', 2));
        QCOMPARE(fieldValue(harness, "pageWidthField"), 120.0);
    }

    // "Drucker…" opens the driver's settings over the queue's options on the
    // label's paper: Escape changes nothing, OK stores the options and the
    // page takes the paper chosen there. A queue without driver has no dialog.
    void printerSettingsDialog()
    {
        DialogHarness harness;
        EtkDocument document = page(100, 60);
        // The "office" queue has a driver, so the settings button opens its dialog.
        QObject* dialog = openForPrinter(harness, document, QStringLiteral("office"));
        QVERIFY(dialog);
        // Snapshot of the map, to show that cancelling leaves every value untouched.
        const QVariantMap before = allValues(dialog);

        QString opened;
        bool cancelled = false;
        // The callback runs once the driver dialog shows its OK button, so the click on the
        // settings button returns only after it has done its work.
        harness.whenShown(QStringLiteral("printerSettingsOk"), [&] {
            opened = harness.control(QStringLiteral("printerSetting_PageSize"))->property("currentText").toString();
            chooseByKey(harness, QStringLiteral("printerSetting_Duplex"), Qt::Key_Down);
            harness.key(Qt::Key_Escape);
            cancelled = true;
        });
        QVERIFY(harness.click(QStringLiteral("printerSettingsButton")));
        QVERIFY(cancelled);
        // The page-size box opens on the paper matching the label's 100 × 60 mm page.
        QCOMPARE(opened, QStringLiteral("100 x 60 mm"));
        QTRY_VERIFY(!harness.control(QStringLiteral("printerSettingsOk")));
        QCOMPARE(allValues(dialog), before);
        // Cancelling stores nothing for the printer, even though a Duplex choice was changed
        // first.
        QVERIFY(storedPrinterSettings(QStringLiteral("office")).isEmpty());

        bool accepted = false;
        harness.whenShown(QStringLiteral("printerSettingsOk"), [&] {
            chooseByKey(harness, QStringLiteral("printerSetting_Duplex"), Qt::Key_Down);
            // Page size goes to the page rather than to the stored options: only Duplex is saved,
            // while pageWidth, pageHeight and paperId take the paper chosen here.
            chooseByKey(harness, QStringLiteral("printerSetting_PageSize"), Qt::Key_Up);
            harness.saveForLooking("printer-settings-dialog.png");
            accepted = harness.click(QStringLiteral("printerSettingsOk"));
        });
        QVERIFY(harness.click(QStringLiteral("printerSettingsButton")));
        QVERIFY(accepted);
        QCOMPARE(storedPrinterSettings(QStringLiteral("office")), QByteArray(R"(["Duplex","DuplexNoTumble"])"));
        const QVariantMap after = allValues(dialog);
        QCOMPARE(after.value("pageWidth").toDouble(), 105.0);
        QCOMPARE(after.value("pageHeight").toDouble(), 148.0);
        QCOMPARE(after.value("paperId").toInt(), 70);
        // Stored options are cleared again so later cases start from the queue defaults.
        storePrinterSettings(QStringLiteral("office"), {});

        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // A queue without a driver leaves the settings button disabled.
        QVERIFY(openForPrinter(harness, document, QStringLiteral("raw")));
        QVERIFY(!harness.control(QStringLiteral("printerSettingsButton"))->isEnabled());
    }

    // A driver's numeric value is set in its number field and stored as
    // the option's custom value.
    void printerSettingsNumber()
    {
        DialogHarness harness;
        EtkDocument document = page(100, 60);
        QVERIFY(openForPrinter(harness, document, QStringLiteral("custom")));
        QString choice;
        harness.whenShown(QStringLiteral("printerSettingsOk"), [&] {
            QQuickItem* number = harness.control(QStringLiteral("printerNumber_Balance"));
            // If the Balance number field is missing, or Duplex wrongly gets one, the dialog is
            // escaped, choice stays empty and the following comparison fails.
            if (!number || harness.control(QStringLiteral("printerNumber_Duplex")))
                return harness.key(Qt::Key_Escape);
            number->forceActiveFocus(Qt::TabFocusReason);
            // Two steps up set the number to 2. The choice box switches to its custom entry, and
            // the stored value is written as "Custom.2".
            harness.key(Qt::Key_Up);
            harness.key(Qt::Key_Up);
            choice = harness.control(QStringLiteral("printerSetting_Balance"))->property("currentText").toString();
            harness.click(QStringLiteral("printerSettingsOk"));
        });
        QVERIFY(harness.click(QStringLiteral("printerSettingsButton")));
        QCOMPARE(choice, QStringLiteral("Custom Balance"));
        QCOMPARE(storedPrinterSettings(QStringLiteral("custom")), QByteArray(R"(["Balance","Custom.2"])"));
        // Reset so the stored options do not leak into later runs.
        storePrinterSettings(QStringLiteral("custom"), {});
    }

    // "In Vorlagen speichern" over a stored name (in any letter case) asks
    // first; "Nein" writes nothing, "Ja" overwrites the stored template.
    void templateOverwriteAsks()
    {
        DialogHarness harness;
        useServer();
        EtkDocument stored = page(100, 60);
        QVERIFY(harness.openLabel(stored));
        // A template "Standard" is stored from a 100 mm label before the dialog opens on an 80 ×
        // 40 mm one.
        QVERIFY(harness.view()->saveNamedFormatTemplate(QStringLiteral("Standard"), harness.view()->pageSettings()));
        QObject* dialog = openDialog(harness, page(80, 40));
        QVERIFY(dialog);
        QVERIFY(harness.click(QStringLiteral("tabTemplates")));
        // The lowercase name still matches the stored one, and the question shows the stored
        // spelling.
        QVERIFY(harness.type(QStringLiteral("templateName"), QStringLiteral("standard")));
        QVERIFY(harness.click(QStringLiteral("saveNamedTemplate")));
        QTRY_VERIFY(harness.control(QStringLiteral("templateQuestion")));
        QCOMPARE(harness.control(QStringLiteral("templateQuestion"))->property("text").toString(),
                 tx("„%1“ %2?").arg(QStringLiteral("Standard"), tx("überschreiben")));
        look(harness, "pagesetup-templates");
        // "Nein" leaves the stored template at its old 100 mm label width.
        QVERIFY(harness.click(QStringLiteral("templateConfirmNo")));
        QTRY_VERIFY(!harness.control(QStringLiteral("templateQuestion")));
        QCOMPARE(harness.view()->loadNamedFormatTemplate(QStringLiteral("Standard")).value(QStringLiteral("labelWidth")).toDouble(),
                 100.0);

        QVERIFY(harness.click(QStringLiteral("saveNamedTemplate")));
        QTRY_VERIFY(harness.control(QStringLiteral("templateConfirmYes")));
        QVERIFY(harness.click(QStringLiteral("templateConfirmYes")));
        // After "Ja" the template holds the dialog's 80 mm. The name list still has one entry,
        // showing an overwrite rather than a second template.
        QTRY_COMPARE(harness.view()
                         ->loadNamedFormatTemplate(QStringLiteral("Standard"))
                         .value(QStringLiteral("labelWidth"))
                         .toDouble(),
                     80.0);
        QCOMPARE(harness.view()->formatTemplateNames(), QStringList{QStringLiteral("Standard")});
        QCOMPARE(harness.control(QStringLiteral("templateList"))->property("currentText").toString(),
                 QStringLiteral("Standard"));
        // A success is reported, but not in the error colour.
        QQuickItem* message = harness.control(QStringLiteral("pageSetupMessage"));
        QVERIFY(message);
        QCOMPARE(message->property("text").toString(), tx("Formatvorlage gespeichert."));
        // A success message uses a colour other than the error red.
        QVERIFY(message->property("color").value<QColor>() != QColor(QStringLiteral("#9e242b")));

        // "Vorlage speichern…" proposes the template's name beside the label
        // and writes the file chosen there.
        QVERIFY(harness.click(QStringLiteral("saveTemplateFile")));
        QFileDialog* chooser = nullptr;
        // The file dialog appears asynchronously, so the test waits until one is shown.
        QVERIFY(QTest::qWaitFor([&] { return (chooser = shownFileDialog()) != nullptr; }));
        auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        // The proposed file name comes from the typed template name, with the ".frm" ending, in
        // the harness folder.
        QCOMPARE(name->text(), QStringLiteral("standard.frm"));
        QCOMPARE(QDir(chooser->directory()).canonicalPath(), QDir(harness.folder()).canonicalPath());
        name->setFocus();
        // Return in the name field accepts the proposal; the file then exists and loads with the
        // 80 mm label width.
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(!shownFileDialog());
        const QString file = harness.path(QStringLiteral("standard.frm"));
        QTRY_VERIFY(QFileInfo::exists(file));
        QCOMPARE(harness.view()->loadFormatTemplate(QUrl::fromLocalFile(file)).value(QStringLiteral("labelWidth")).toDouble(),
                 80.0);
    }

    // The "Druck" tab shows the driver features of the default printer
    // while none is chosen, and follows the printer list.
    void featurePanelFollowsPrinter()
    {
        DialogHarness harness;
        QObject* dialog = openDialog(harness, page(100, 60));
        QVERIFY(dialog);
        QVERIFY(harness.click(QStringLiteral("tabPrint")));
        QQuickItem* panel = harness.control(QStringLiteral("printerFeaturePanel"));
        QVERIFY(panel);
        // With no printer set on the label, the panel shows the default printer's features,
        // including Darkness.
        QCOMPARE(panel->property("printerName").toString(), QStringLiteral("thermal"));
        QVERIFY(harness.control(QStringLiteral("printerFeature:Darkness")));
        look(harness, "pagesetup-features");

        QQuickItem* printers = harness.control(QStringLiteral("printerList"));
        printers->forceActiveFocus(Qt::TabFocusReason);
        // Steps down at most five times and stops as soon as "office" is the current text; the
        // compare below fails if it never gets there.
        for (int i = 0; i < 5 && printers->property("currentText").toString() != QStringLiteral("office"); ++i)
            harness.key(Qt::Key_Down);
        QCOMPARE(printers->property("currentText").toString(), QStringLiteral("office"));
        QCOMPARE(panel->property("printerName").toString(), QStringLiteral("office"));
        // The panel now follows "office", whose features have no Darkness control, and the
        // dialog's map carries the new printer name.
        QVERIFY(!harness.control(QStringLiteral("printerFeature:Darkness")));
        QCOMPARE(allValues(dialog).value(QStringLiteral("printerName")).toString(), QStringLiteral("office"));
    }

    // "Etikettengruppe bearbeiten…" edits the draft, not the label: OK of
    // the editor changes the draft, "Abbrechen" keeps it, and the label's
    // list changes only when the map is applied.
    void linkedLabelsDraft()
    {
        DialogHarness harness;
        EtkDocument document = page(100, 60);
        document.printSettings = EtkPrintSettings();
        // The linked list is stored in the print settings as "file=quantity" lines.
        document.printSettings->linkedLabels = QStringLiteral("Folge.etk=2");
        QObject* dialog = openDialog(harness, document);
        QVERIFY(dialog);
        QVERIFY(harness.click(QStringLiteral("tabLinks")));
        QCOMPARE(harness.control(QStringLiteral("linksDraftText"))->property("text").toString(),
                 QStringLiteral("Folge.etk=2"));
        // The editor exists inside the dialog before it is opened, so its opened and visible
        // properties can be watched.
        auto* editor = dialog->findChild<QObject*>(QStringLiteral("linkedLabelsDialog"));
        QVERIFY(editor);

        QVERIFY(harness.click(QStringLiteral("editLinkedLabels")));
        QTRY_VERIFY(editor->property("opened").toBool());
        QCOMPARE(harness.control(QStringLiteral("linkedLabelPath0"))->property("text").toString(),
                 QStringLiteral("Folge.etk"));
        QVERIFY(harness.type(QStringLiteral("linkedLabelQuantity0"), QStringLiteral("5")));
        // Inserting adds a second row; with only its path typed, its quantity is 1 in the draft.
        QVERIFY(harness.click(QStringLiteral("linkedLabelInsert")));
        QVERIFY(harness.type(QStringLiteral("linkedLabelPath1"), QStringLiteral("Zweit.etk")));
        look(harness, "pagesetup-links");
        QVERIFY(harness.click(QStringLiteral("linkedLabelsOk")));
        QTRY_VERIFY(!editor->property("visible").toBool());
        const QString draft = QStringLiteral("Folge.etk=5\nZweit.etk=1");
        QCOMPARE(harness.control(QStringLiteral("linksDraftText"))->property("text").toString(), draft);
        // The view's stored list is unchanged: the editor's OK changes only the dialog's draft.
        QCOMPARE(harness.view()->printSettings().value(QStringLiteral("linkedLabels")).toString(),
                 QStringLiteral("Folge.etk=2"));

        // Reopened, the editor shows the draft; cancelled, the draft stays.
        QVERIFY(harness.click(QStringLiteral("editLinkedLabels")));
        QTRY_VERIFY(editor->property("opened").toBool());
        QCOMPARE(harness.control(QStringLiteral("linkedLabelQuantity0"))->property("text").toString(),
                 QStringLiteral("5"));
        // Cancelling discards the 7, so the draft still holds the 5 from the first edit.
        QVERIFY(harness.type(QStringLiteral("linkedLabelQuantity0"), QStringLiteral("7")));
        QVERIFY(harness.click(QStringLiteral("linkedLabelsCancel")));
        QTRY_VERIFY(!editor->property("visible").toBool());
        QCOMPARE(allValues(dialog).value(QStringLiteral("linkedLabels")).toString(), draft);

        // Applying the dialog's map writes the draft into the label; undo restores the original
        // list.
        QVERIFY(harness.view()->setPageSettings(allValues(dialog)));
        QCOMPARE(harness.view()->printSettings().value(QStringLiteral("linkedLabels")).toString(), draft);
        QVERIFY(harness.view()->undo());
        QCOMPARE(harness.view()->printSettings().value(QStringLiteral("linkedLabels")).toString(),
                 QStringLiteral("Folge.etk=2"));
    }

    // OK's map applied with setPageSettings is one undo step.
    void appliedMapIsOneUndoStep()
    {
        DialogHarness harness;
        // A single 30 mm label on the 110 mm page, so the later changes are clearly visible.
        EtkDocument document = strip(0, 1);
        document.printerName = QStringLiteral("office");
        QObject* dialog = openDialog(harness, document);
        QVERIFY(dialog);
        const EtkDocument before = harness.view()->document();
        QVERIFY(harness.click(QStringLiteral("tabLabel")));
        // Three columns plus the automatic page size change several values, all sent in one OK
        // map.
        QVERIFY(harness.type(QStringLiteral("columnsField"), QStringLiteral("3")));
        look(harness, "pagesetup-label");
        QVERIFY(harness.click(QStringLiteral("tabPage")));
        QVERIFY(harness.click(QStringLiteral("autoPageBox")));
        QSignalSpy requested(dialog, SIGNAL(applyRequested(QVariant)));
        QVERIFY(harness.click(QStringLiteral("pageSetupOk")));
        QCOMPARE(requested.size(), 1);
        // On failure the view's status text is printed to explain why.
        QVERIFY2(harness.view()->setPageSettings(requested.first().first().toMap()),
                 qPrintable(harness.view()->status()));
        QCOMPARE(harness.view()->document().columns, 3);
        QVERIFY(harness.view()->document().autoPageSize);
        // The page is the three labels and their two gaps, without margins.
        QCOMPARE(harness.view()->document().pageWidth, 94.0);
        QVERIFY(harness.view()->undo());
        // One undo brings back the whole document as before, and nothing is left to undo.
        QVERIFY(harness.view()->document() == before);
        QVERIFY(!harness.view()->canUndo());
    }
};

MARVOLECT_TEST_MAIN(TestPageSetupDialog)
#include "tst_pagesetupdialog.moc"
