// The print dialog on a real view and the private cupsd: the option map of
// a sheet (whole sheets, start cell), the row checks that block printing,
// the Enter flow that ends in a print on `thermal`, the detail editors of
// add-on and GS1 barcodes, values files that match no field, and the
// printer stored in the label after a print.

#include "../print/cups_fixtures.h"
#include "helpers_dialogs.h"
#include "../shell/helpers_mainwindow.h"
#include "../editor/database_fixtures.h"

#include "../editor/database_fixtures.h"

#include "document/EtkFile.h"
#include "language/Translation.h"
#include "print/LabelPrintTask.h"
#include "print/PrinterSettings.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Drives the print dialog "PrintJobDialog" through a DialogHarness on a real label view, with the
// test's CupsServer chosen before each label is opened. Small builders (`input`, `sheet`,
// `inputLabel`, `barcodeLabel`) make labels whose print inputs the dialog shows as rows named
// "printInput:<label>". Helpers find controls by name, press buttons by keyboard, search visible
// texts, and wait for the single LabelPrintTask announced by `printStarted`. Each test loads the
// dialog with `load`, acts on it, and then checks the dialog's properties, the map returned by
// `options`, the CUPS queue and its output, or the PDF text read back with pdftotext.
EtkObject input(const QString& label, const QString& value, double y)
{
    // Makes a text object that becomes a print input named by `label` and prefilled with `value`;
    // `y` is the only coordinate the callers vary, which keeps the rows apart.
    EtkObject object = text(value, 5, y, 50, 8, -1);
    object.dataMode = 2;
    object.label = label;
    return object;
}

// A 3 x 8 sheet of 40 x 20 mm cells; `repeat` marks a shape to repeat.
EtkDocument sheet(bool repeat)
{
    // The cells fill the page exactly: 3 × 40 = 120 mm across and 8 × 20 = 160 mm down, 24 cells
    // in all, the `capacity` that sheetOptions expects.
    EtkDocument document = page(120, 160);
    document.labelWidth = 40;
    document.labelHeight = 20;
    document.columns = 3;
    document.rows = 8;
    document.objects = {text(QStringLiteral("A"), 2, 2, 30, 8, -1)};
    // Whether the dialog treats the sheet as 24 labels or as 1 depends only on this repeated
    // shape; sheetOptions and oneLabelPerSheetIsExplained cover both cases.
    if (repeat) {
        EtkObject shape = rectangle(1, 1, 3, 3, Qt::black);
        shape.repeatOnSheet = true;
        document.objects.append(shape);
    }
    return document;
}

// Two inputs, the second checked to digits; printed on `printer` when named.
EtkDocument inputLabel(const QString& printer = {})
{
    EtkDocument document = page(60, 40);
    EtkObject digits = input(QStringLiteral("Menge"), QStringLiteral("1"), 20);
    // The rules object has to exist before its `chars` can be set; "digits" is the reason
    // invalidRowBlocks fails on "1x".
    digits.inputRules = EtkInputRules();
    digits.inputRules->chars = QStringLiteral("digits");
    // Name comes before Menge, and enterFlowPrints and scannerCycle rely on that order for Enter
    // to go from the first row to the second.
    document.objects = {input(QStringLiteral("Name"), QStringLiteral("Muster"), 5), digits};
    document.printerName = printer;
    return document;
}

// A barcode input "Code" of `type` holding `value`, then a text input "Name".
EtkDocument barcodeLabel(int type, const QString& value)
{
    EtkDocument document = page(80, 50);
    EtkObject code = barcode(type, value, 5, 5, 60, 20);
    code.dataMode = 2;
    code.label = QStringLiteral("Code");
    // Code is the first object, so its value shows up as key "0" in the `inputValues` of
    // `options`.
    document.objects = {code, input(QStringLiteral("Name"), QStringLiteral("Muster"), 30)};
    return document;
}

QString shown(DialogHarness& harness, const QString& name)
{
    QQuickItem* item = harness.control(name);
    // When a control is missing this returns a marked text instead of dereferencing null, so the
    // failing comparison names the control.
    return item ? item->property("text").toString() : QStringLiteral("<%1 missing>").arg(name);
}

// The rows lie below the visible part of the dialog: buttons by keyboard.
bool press(DialogHarness& harness, const QString& name)
{
    QQuickItem* item = harness.control(name);
    if (!item)
        return false;
    // Focus plus Space works the button even when it has been scrolled out of view, where a mouse
    // click at its position could miss; false is returned only when no control has that name.
    item->forceActiveFocus(Qt::TabFocusReason);
    harness.key(Qt::Key_Space);
    return true;
}

// The flickable an item scrolls in.
QQuickItem* enclosingFlickable(QQuickItem* item)
{
    // The search begins at the parent, so an item that is itself a Flickable is not returned; a
    // null item gives null.
    QQuickItem* flick = item ? item->parentItem() : nullptr;
    while (flick && !flick->inherits("QQuickFlickable"))
        flick = flick->parentItem();
    return flick;
}

// Whether a visible Label of the dialog shows a line starting with `line`.
bool textShown(DialogHarness& harness, const QString& line)
{
    // Breadth-first walk from the window's content item. A hidden item is skipped together with
    // all its children, so text inside a hidden parent never counts as shown.
    QList<QQuickItem*> pending{harness.window()->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        if (!item->isVisible())
            continue;
        if (item->inherits("QQuickText") && item->property("text").toString().startsWith(line))
            return true;
        pending.append(item->childItems());
    }
    return false;
}

bool focused(DialogHarness& harness, const QString& name)
{
    QQuickItem* item = harness.control(name);
    return item && item->hasActiveFocus();
}

// The one print the dialog started, waited for; `error` says why it failed
// (null without a started print).
std::unique_ptr<LabelPrintTask> finishedPrint(const QSignalSpy& started, QString& error)
{
    error.clear();
    // More than one print is an error too, so a print started twice cannot pass unnoticed.
    if (started.count() != 1) {
        error = QStringLiteral("%1 prints started").arg(started.count());
        return nullptr;
    }
    // The unique_ptr takes ownership of the task, so the caller's pointer deletes it;
    // recordsChoiceAndInputsAreSeen resets it before loading the dialog again.
    std::unique_ptr<LabelPrintTask> task(qobject_cast<LabelPrintTask*>(started.first().first().value<QObject*>()));
    if (!task) {
        error = QStringLiteral("no print task");
        return nullptr;
    }
    QSignalSpy finished(task.get(), &LabelPrintTask::finished);
    // Waiting for up to 60 s happens only while the task is still running. The task comes back on
    // timeout and on failure as well, with `error` set, so the caller can still delete it.
    if (task->running() && !finished.wait(60000))
        error = QStringLiteral("the print did not finish");
    else if (!task->succeeded())
        error = task->message();
    return task;
}

} // namespace

class TestPrintDialog : public QObject
{
    Q_OBJECT

    CupsServer m_server;

    // Chooses the private CUPS server before the label and the dialog exist; loading with two
    // false flags and no records matches the plain print command. Null is returned if opening the
    // label or the dialog fails.
    QObject* openDialog(DialogHarness& harness, const EtkDocument& label)
    {
        m_server.use();
        if (!harness.openLabel(label))
            return nullptr;
        QObject* dialog = harness.create(QStringLiteral("PrintJobDialog"));
        DialogHarness::call(dialog, "load", {false, false, QVariantList()});
        return harness.open(dialog) ? dialog : nullptr;
    }

private slots:
    void initTestCase()
    {
        // German strings are compared throughout, so the language is set once here; the server has
        // to be running before any test opens the dialog.
        applyProgramLanguage(QStringLiteral("de"));
        QString error;
        QVERIFY2(m_server.start(error), qPrintable(error));
    }

    // 24 cells with a repeated object: two whole sheets are 48 labels from
    // cell 1, and the box allows 416 sheets; without one no cell applies.
    void sheetOptions()
    {
        DialogHarness harness;
        QObject* dialog = openDialog(harness, sheet(true));
        QVERIFY(dialog);
        QCOMPARE(dialog->property("capacity").toInt(), 24);
        // Start cell 5 is used only while whole sheets is off; in the whole-sheets map further
        // down it goes back to 1.
        QVERIFY(harness.type("startCell", QStringLiteral("5")));
        QCOMPARE(DialogHarness::call(dialog, "options").toMap().value("startSlot").toInt(), 5);
        QVERIFY(harness.click("wholeSheets"));
        QVERIFY(harness.type("quantity", QStringLiteral("2")));
        const QVariantMap map = DialogHarness::call(dialog, "options").toMap();
        // Two whole sheets of 24 cells make 2 × 24 = 48 labels.
        QCOMPARE(map.value("quantity").toInt(), 48);
        QCOMPARE(map.value("startSlot").toInt(), 1);
        // -1 for the driver resolution and an empty records list are the values when no driver
        // option and no record have been chosen.
        QCOMPARE(map.value("driverResolution").toInt(), -1);
        QCOMPARE(map.value("recordNumbers").toList(), QVariantList());
        // 416 sheets × 24 = 9,984 labels, and 417 sheets would be 10,008, beyond the 10,000 labels
        // that oversizedPrintRefusedBeforeTheFileChooser finds refused.
        QCOMPARE(harness.control("quantity")->property("maximumValue").toInt(), 416);
        harness.saveForLooking("print-dialog-sheet.png");

        DialogHarness plain;
        QObject* single = openDialog(plain, sheet(false));
        QVERIFY(single);
        // Without a repeated object the capacity drops to 1, so start cell and whole sheets have
        // nothing to choose and are disabled.
        QCOMPARE(single->property("capacity").toInt(), 1);
        QVERIFY(!plain.control("startCell")->isEnabled());
        QVERIFY(!plain.control("wholeSheets")->isEnabled());
    }

    // A sheet whose objects do not repeat prints one label per page: the
    // dialog says so and names F9; "Erstes Etikett" is greyed for that
    // reason. A single label reads "1 Spalte × 1 Zeile".
    void oneLabelPerSheetIsExplained()
    {
        DialogHarness harness;
        QObject* dialog = openDialog(harness, sheet(false));
        QVERIFY(dialog);
        QQuickItem* hint = harness.control("oneLabelPerSheet");
        QVERIFY(hint);
        QVERIFY(hint->property("text").toString().contains(QStringLiteral("F9")));
        // The hint names the 24 cells that would be available by repeating the objects.
        QVERIFY(hint->property("text").toString().contains(QStringLiteral("24")));
        QVERIFY(!harness.control("startCell")->isEnabled());
        harness.saveForLooking("print-dialog-one-per-sheet.png");

        DialogHarness repeated;
        QVERIFY(openDialog(repeated, sheet(true)));
        // The hint exists only while there is such a sheet: with a repeated object, or with a
        // plain label of one cell, the control is absent.
        QVERIFY(!repeated.control("oneLabelPerSheet"));

        DialogHarness single;
        QObject* plain = openDialog(single, inputLabel());
        QVERIFY(plain);
        QVERIFY(!single.control("oneLabelPerSheet"));
        QVERIFY(textShown(single, QStringLiteral("1 Spalte × 1 Zeile")));
    }

    // On a database label the records choice is in view without scrolling,
    // and right after it the label's print inputs, the first one ready for
    // typing. A print with records ticks the choice again for the next
    // print of the label.
    void recordsChoiceAndInputsAreSeen()
    {
        QTemporaryDir folder;
        // Three numbered rows in a SQLite table give the label records to choose, so the records
        // box appears.
        const QString database = sqliteFromCsv(folder, QStringLiteral("namen.db"), QStringLiteral("Namen"), numberedCsv(3));
        QVERIFY(!database.isEmpty());
        EtkDocument label = sqliteLabel(database, QStringLiteral("SELECT Name FROM Namen"));
        label.printerName = QStringLiteral("thermal");
        label.objects += {input(QStringLiteral("GTIN"), QStringLiteral("04012345678901"), 15),
                          input(QStringLiteral("MHD"), QStringLiteral("311226"), 25),
                          input(QStringLiteral("Charge"), QStringLiteral("A1"), 35)};
        DialogHarness harness;
        QObject* dialog = openDialog(harness, label);
        QVERIFY(dialog);
        QQuickItem* records = harness.control("printRecords");
        QVERIFY(records);
        QVERIFY(!records->property("checked").toBool());
        QQuickItem* flick = enclosingFlickable(records);
        QVERIFY(flick);
        // Geometry is compared only after the first input has taken focus and the window has been
        // polished; before that the layout may not have settled.
        QTRY_VERIFY(focused(harness, QStringLiteral("printInput:GTIN")));
        QVERIFY(QQuickTest::qWaitForPolish(harness.window()));
        // Each of the four controls must lie wholly inside the scroll area's scene rectangle, so
        // none of them needs scrolling.
        for (const char* name : {"printRecords", "printInput:GTIN", "printInput:MHD", "printInput:Charge"})
            QVERIFY2(DialogHarness::sceneRect(flick).contains(DialogHarness::sceneRect(harness.control(QLatin1String(name)))),
                     name);
        harness.saveForLooking("print-dialog-inputs.png");
        // Typing goes there, over the stored value.
        for (const char c : QByteArray("04000000000017"))
            QTest::keyClick(harness.window(), c);
        QCOMPARE(shown(harness, "printInput:GTIN"), QStringLiteral("04000000000017"));
        QVERIFY(harness.click("printRecords"));
        QVERIFY(records->property("checked").toBool());

        QSignalSpy started(dialog, SIGNAL(printStarted(QObject*)));
        QVERIFY(harness.click("printStart"));
        QString error;
        std::unique_ptr<LabelPrintTask> task = finishedPrint(started, error);
        QVERIFY2(task && error.isEmpty(), qPrintable(error));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // The task has to be deleted before the dialog loads again; the earlier check has already
        // ensured that the print succeeded.
        task.reset();

        // "Drucken" again, from the menu (no records asked for).
        DialogHarness::call(dialog, "load", {false, false, QVariantList()});
        QVERIFY(harness.open(dialog));
        QVERIFY(harness.control("printRecords")->property("checked").toBool());
    }

    // An invalid row blocks printing with its caption and message and takes
    // the focus; nothing reaches the queue.
    void invalidRowBlocks()
    {
        DialogHarness harness;
        QObject* dialog = openDialog(harness, inputLabel());
        QVERIFY(dialog);
        // The queue's job list is taken before the print is tried, so an unchanged list shows that
        // nothing reached `thermal`.
        const QList<int> before = queueJobs(QStringLiteral("thermal"));
        QVERIFY(harness.type("printInput:Menge", QStringLiteral("1x")));
        QVERIFY(harness.click("printStart"));
        QVERIFY(dialog->property("opened").toBool());
        // The error text begins with the row's label and a newline; scannerCycle and addOnFlow
        // check messages in the same form.
        QVERIFY(dialog->property("inputError").toString().startsWith(QStringLiteral("Menge:\n")));
        QVERIFY(harness.control("printInput:Menge")->hasActiveFocus());
        QCOMPARE(queueJobs(QStringLiteral("thermal")), before);
        harness.saveForLooking("print-dialog-error.png");

        // The field the error names stays whole in view above the error line.
        QVERIFY(QQuickTest::qWaitForPolish(harness.window()));
        // After the polish, a short wait gives the scroll to the field time to finish before its
        // position is measured.
        QTest::qWait(50);
        QQuickItem* field = harness.control("printInput:Menge");
        QQuickItem* flick = enclosingFlickable(field);
        QVERIFY(flick);
        const QRectF fieldBox = DialogHarness::sceneRect(field);
        const QRectF view = DialogHarness::sceneRect(flick);
        QVERIFY2(view.contains(fieldBox), qPrintable(QStringLiteral("field %1..%2 outside %3..%4")
                                                         .arg(fieldBox.top()).arg(fieldBox.bottom())
                                                         .arg(view.top()).arg(view.bottom())));

        // Correcting the value takes the error line away at once.
        harness.key(Qt::Key_End);
        // End then Backspace removes only the trailing "x" and leaves "1", which passes the digits
        // rule.
        harness.key(Qt::Key_Backspace);
        QCOMPARE(shown(harness, "printInput:Menge"), QStringLiteral("1"));
        QTRY_COMPARE(dialog->property("inputError").toString(), QString());
        // Once the error is gone, `control` finds no "printError", so the error line leaves the
        // scene rather than just going empty.
        QVERIFY(!harness.control("printError"));
    }

    // Enter moves through the rows and then to "Drucken"; Enter there
    // prints the typed values on `thermal`.
    void enterFlowPrints()
    {
        DialogHarness harness;
        QObject* dialog = openDialog(harness, inputLabel(QStringLiteral("thermal")));
        QVERIFY(dialog);
        // The printer stored in the label is chosen up front, so the print below goes to `thermal`
        // without choosing it.
        QCOMPARE(dialog->property("printerName").toString(), QStringLiteral("thermal"));
        QSignalSpy started(dialog, SIGNAL(printStarted(QObject*)));
        const QList<int> before = queueJobs(QStringLiteral("thermal"));
        QTRY_VERIFY(harness.control("printInput:Name")->hasActiveFocus());
        QVERIFY(harness.type("printInput:Name", QStringLiteral("Otto")));
        harness.key(Qt::Key_Return);
        QTRY_VERIFY(harness.control("printInput:Menge")->hasActiveFocus());
        QVERIFY(harness.type("printInput:Menge", QStringLiteral("42")));
        harness.key(Qt::Key_Return);
        QTRY_VERIFY(harness.control("printStart")->hasActiveFocus());
        // The third Return, with focus on "Drucken", starts the print; no click takes part in this
        // flow.
        harness.key(Qt::Key_Return);
        QString error;
        const std::unique_ptr<LabelPrintTask> task = finishedPrint(started, error);
        QVERIFY2(task && error.isEmpty(), qPrintable(error));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // The queue is checked only once `thermal` is idle, so the job has been counted before the
        // comparison.
        QVERIFY2(m_server.waitIdle(QStringLiteral("thermal"), error), qPrintable(error));
        QCOMPARE(queueJobs(QStringLiteral("thermal")).size(), before.size() + 1);
    }

    // "Druckoptionen…" lists what the queue offers; a choice goes into the
    // options until another printer is chosen. "Eigenschaften…" answers in
    // the error line that the driver has no dialog.
    void driverOptions()
    {
        DialogHarness harness;
        QObject* dialog = openDialog(harness, inputLabel(QStringLiteral("thermal")));
        QVERIFY(dialog);
        QVERIFY(harness.click("printerOptions"));
        QObject* driver = dialog->findChild<QObject*>(QStringLiteral("driverOptionsDialog"));
        QVERIFY(driver);
        QTRY_VERIFY(driver->property("opened").toBool());
        QQuickItem* resolution = harness.control("driverResolution");
        QStringList texts;
        for (const QVariant& entry : resolution->property("model").toList())
            texts.append(entry.toMap().value("text").toString());
        // The first entry is the driver default; the three resolutions after it are what the queue
        // reports.
        QCOMPARE(texts, (QStringList{"Treibervorgabe", "203 dpi", "300 dpi", "600 dpi"}));
        harness.saveForLooking("print-dialog-driver.png");
        resolution->forceActiveFocus();
        harness.key(Qt::Key_Space);
        QTRY_VERIFY(resolution->property("popup").value<QObject*>()->property("opened").toBool());
        // From the first entry, two Down presses reach the third, "300 dpi".
        harness.key(Qt::Key_Down);
        harness.key(Qt::Key_Down);
        harness.key(Qt::Key_Return);
        QTRY_COMPARE(resolution->property("currentText").toString(), QStringLiteral("300 dpi"));
        QVERIFY(harness.click("driverOptionsOk"));
        QTRY_VERIFY(!driver->property("visible").toBool());
        QVariantMap map = DialogHarness::call(dialog, "options").toMap();
        QCOMPARE(map.value("driverResolution").toInt(), 300);
        // The duplex setting stays at -1, since nothing was chosen for it.
        QCOMPARE(map.value("driverDuplex").toInt(), -1);

        QQuickItem* printers = harness.control("printerChoice");
        printers->forceActiveFocus();
        // Up on the last printer and Down otherwise, so the choice always moves to a different
        // printer.
        const bool last = printers->property("currentIndex").toInt() + 1 == printers->property("count").toInt();
        harness.key(last ? Qt::Key_Up : Qt::Key_Down);
        QTRY_VERIFY(dialog->property("printerName").toString() != QStringLiteral("thermal"));
        // Changing the printer throws away the resolution chosen for `thermal`, and it goes back
        // to -1.
        QCOMPARE(DialogHarness::call(dialog, "options").toMap().value("driverResolution").toInt(), -1);

        // A queue without driver has no settings dialog.
        QCOMPARE(dialog->property("printerName").toString(), QStringLiteral("raw"));
        QVERIFY(!harness.control("printerProperties")->isEnabled());
    }

    // "Eigenschaften…" opens the driver's settings; the darkness chosen
    // there is what the printer receives.
    void driverSettingsReachThePrinter()
    {
        DialogHarness harness;
        // Stored settings for `thermal` are cleared here and again at the end, so other tests see
        // none and this one begins from the driver's values.
        storePrinterSettings(QStringLiteral("thermal"), {});
        QObject* dialog = openDialog(harness, inputLabel(QStringLiteral("thermal")));
        QVERIFY(dialog);
        bool accepted = false;
        QString darkness;
        QString paper;
        // The settings dialog is handled in this callback once its OK button shows; `accepted`
        // records afterwards that the click inside happened.
        harness.whenShown(QStringLiteral("printerSettingsOk"), [&] {
            paper = harness.control("printerSetting_PageSize")->property("currentText").toString();
            QQuickItem* box = harness.control("printerSetting_Darkness");
            box->forceActiveFocus(Qt::TabFocusReason);
            // Ten Down presses on the darkness list have to end at "10", the value checked below.
            for (int i = 0; i < 10; ++i)
                harness.key(Qt::Key_Down);
            darkness = box->property("currentText").toString();
            harness.saveForLooking("print-dialog-printer-settings.png");
            accepted = harness.click("printerSettingsOk");
        });
        QVERIFY(harness.click("printerProperties"));
        QVERIFY(accepted);
        QCOMPARE(darkness, QStringLiteral("10"));
        // The page size follows from the label's 60 × 40 mm page.
        QCOMPARE(paper, QStringLiteral("Benutzerdefiniert (60x40mm)"));
        // Only the changed darkness is stored, as a name-value pair, and the page size is not.
        QCOMPARE(storedPrinterSettings(QStringLiteral("thermal")), QByteArray(R"(["Darkness","10"])"));

        QSignalSpy started(dialog, SIGNAL(printStarted(QObject*)));
        QVERIFY(harness.click("printStart"));
        QString error;
        const std::unique_ptr<LabelPrintTask> task = finishedPrint(started, error);
        QVERIFY2(task && error.isEmpty(), qPrintable(error));
        QVERIFY2(m_server.waitIdle(QStringLiteral("thermal"), error), qPrintable(error));
        // The printer's output has to carry the darkness 10 that was chosen in the dialog.
        QVERIFY(m_server.output(QStringLiteral("thermal")).contains("~SD10"));
        storePrinterSettings(QStringLiteral("thermal"), {});
    }

    // Scanner mode: the rows are cleared; Enter on the last row prints one
    // label on `thermal` and clears them again; an empty value is refused.
    void scannerCycle()
    {
        DialogHarness harness;
        QObject* dialog = openDialog(harness, inputLabel(QStringLiteral("thermal")));
        QVERIFY(dialog);
        QSignalSpy started(dialog, SIGNAL(printStarted(QObject*)));
        QSignalSpy released(dialog, SIGNAL(scanTaskReleased(QObject*)));
        // The box lies below the visible part of the dialog: by keyboard.
        harness.control("scannerMode")->forceActiveFocus(Qt::TabFocusReason);
        harness.key(Qt::Key_Space);
        QCOMPARE(harness.control("printInput:Name")->property("text").toString(), QString());
        QTRY_VERIFY(harness.control("printInput:Name")->hasActiveFocus());
        // Return on an empty row prints nothing and reports the row with "Bitte einen Wert
        // eingeben.".
        harness.key(Qt::Key_Return);
        QCOMPARE(dialog->property("inputError").toString(), QStringLiteral("Name:\nBitte einen Wert eingeben."));
        QCOMPARE(started.count(), 0);

        const QList<int> before = queueJobs(QStringLiteral("thermal"));
        QVERIFY(harness.type("printInput:Name", QStringLiteral("Otto")));
        harness.key(Qt::Key_Return);
        QVERIFY(harness.type("printInput:Menge", QStringLiteral("7")));
        // Return on the last row starts exactly one print right away, with no button involved.
        harness.key(Qt::Key_Return);
        QCOMPARE(started.count(), 1);
        QVERIFY(dialog->property("scanning").toBool());
        // A cycle ends when `scanTaskReleased` fires, up to 60 s later; the dialog stays open, the
        // rows are cleared, and focus goes back to the first row.
        QTRY_COMPARE_WITH_TIMEOUT(released.count(), 1, 60000);
        QVERIFY(dialog->property("opened").toBool());
        QCOMPARE(harness.control("printInput:Menge")->property("text").toString(), QString());
        QTRY_VERIFY(harness.control("printInput:Name")->hasActiveFocus());
        QCOMPARE(harness.control("scanStatus")->property("text").toString(),
                 QStringLiteral("1 Seite(n) an „thermal“ übergeben."));
        QString error;
        QVERIFY2(m_server.waitIdle(QStringLiteral("thermal"), error), qPrintable(error));
        QCOMPARE(queueJobs(QStringLiteral("thermal")).size(), before.size() + 1);
        // The released task is deleted by the test itself; the same is done for the second cycle
        // below.
        delete released.first().first().value<QObject*>();

        // "Druck abbrechen" during a cycle closes the dialog once the task ends.
        QVERIFY(harness.type("printInput:Name", QStringLiteral("Anna")));
        harness.key(Qt::Key_Return);
        QVERIFY(harness.type("printInput:Menge", QStringLiteral("8")));
        harness.key(Qt::Key_Return);
        QCOMPARE(started.count(), 2);
        // While a cycle runs, the cancel button reads "Druck abbrechen"; the dialog closes only
        // once the cancelled task is released.
        QCOMPARE(harness.control("printCancel")->property("text").toString(), QStringLiteral("Druck abbrechen"));
        QVERIFY(harness.click("printCancel"));
        QTRY_COMPARE_WITH_TIMEOUT(released.count(), 2, 60000);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        delete released.last().first().value<QObject*>();
    }

    // EAN-13 with a 2-digit add-on: the detail splits the text at a plus
    // sign, else by its length; the check completes the main number.
    void addOnDetail_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("addon");
        QTest::newRow("15 digits") << "400638133393112" << "4006381333931" << "12";
        // Fourteen digits are split into 12 main digits and 2 add-on digits. The main number is
        // completed with its check digit: 4×1 + 0×3 + 0×1 + 6×3 + 3×1 + 8×3 + 1×1 + 3×3 + 3×1 +
        // 3×3 + 9×1 + 3×3 = 89, and (10 − 9) % 10 = 1, which gives 4006381333931.
        QTest::newRow("14 digits") << "40063813339312" << "400638133393" << "12";
        QTest::newRow("plus") << "4006381333931+12" << "4006381333931" << "12";
    }

    void addOnDetail()
    {
        QFETCH(QString, value);
        QFETCH(QString, main);
        QFETCH(QString, addon);
        DialogHarness harness;
        QObject* dialog = openDialog(harness, barcodeLabel(9, value));
        QVERIFY(dialog);
        QCOMPARE(shown(harness, "printDetail:Code"), QStringLiteral("Barcode und Zusatz…"));
        QVERIFY(press(harness, "printDetail:Code"));
        QCOMPARE(shown(harness, "printMain:Code"), main);
        QCOMPARE(shown(harness, "printAddon:Code"), addon);
        QCOMPARE(shown(harness, "printDetail:Code"), QStringLiteral("Unterzeilen schließen"));
        // All three rows end in the same 15-digit value, so `options` joins the completed main
        // number and the add-on with no plus sign.
        const QVariantMap inputs = DialogHarness::call(dialog, "options").toMap().value("inputValues").toMap();
        QCOMPARE(inputs.value("0").toString(), QStringLiteral("400638133393112"));
        QCOMPARE(shown(harness, "printMain:Code"), QStringLiteral("4006381333931"));
        QVERIFY(press(harness, "printDetail:Code"));
        // Closing the detail writes the value back to the common field as main number + add-on.
        QCOMPARE(shown(harness, "printInput:Code"), QStringLiteral("4006381333931+12"));
    }

    // Enter goes from main number to add-on to the next row; a failed check
    // focuses the part to correct.
    void addOnFlow()
    {
        DialogHarness harness;
        QObject* dialog = openDialog(harness, barcodeLabel(9, QStringLiteral("4006381333931+12")));
        QVERIFY(dialog);
        QVERIFY(press(harness, "printDetail:Code"));
        QTRY_VERIFY(focused(harness, "printMain:Code"));
        harness.key(Qt::Key_Return);
        QVERIFY(focused(harness, "printAddon:Code"));
        // A single add-on digit is refused on Return, and focus stays on the add-on.
        QVERIFY(harness.type("printAddon:Code", QStringLiteral("1")));
        harness.key(Qt::Key_Return);
        QCOMPARE(dialog->property("inputError").toString(),
                 QStringLiteral("Code:\nDie Zusatzdaten müssen genau 2 Ziffern enthalten."));
        QVERIFY(focused(harness, "printAddon:Code"));
        QVERIFY(harness.type("printAddon:Code", QStringLiteral("12x")));
        // The "x" is not taken, so the field holds the two digits "12" and the next Return passes.
        QCOMPARE(shown(harness, "printAddon:Code"), QStringLiteral("12"));
        DialogHarness::call(dialog, "scrollTo", {QVariant::fromValue<QObject*>(harness.control("printAddon:Code"))});
        harness.saveForLooking("print-dialog-addon.png");
        harness.key(Qt::Key_Return);
        QCOMPARE(dialog->property("inputError").toString(), QString());
        QVERIFY(focused(harness, "printInput:Name"));

        // Six digits make an invalid main number; the print is refused, and focus goes to the main
        // part instead of the common row.
        QVERIFY(harness.type("printMain:Code", QStringLiteral("400638")));
        QVERIFY(harness.click("printStart"));
        QVERIFY(dialog->property("inputError").toString().startsWith(QStringLiteral("Code:\n")));
        QVERIFY(focused(harness, "printMain:Code"));
        QVERIFY(dialog->property("opened").toBool());
    }

    // GS1-128: bracketed groups open as group rows; identifiers already
    // given are passed over by Enter; plain data stays in the common field.
    void gs1Detail()
    {
        DialogHarness harness;
        const QString stored = QStringLiteral("(01)04006381333931(17)251231");
        QObject* dialog = openDialog(harness, barcodeLabel(17, stored));
        QVERIFY(dialog);
        QCOMPARE(shown(harness, "printDetail:Code"), QStringLiteral("GS1-Gruppen…"));
        QVERIFY(press(harness, "printDetail:Code"));
        QCOMPARE(shown(harness, "gs1Identifier:Code:0"), QStringLiteral("01"));
        QCOMPARE(shown(harness, "gs1Data:Code:0"), QStringLiteral("04006381333931"));
        QCOMPARE(shown(harness, "gs1Identifier:Code:1"), QStringLiteral("17"));
        QCOMPARE(shown(harness, "gs1Data:Code:1"), QStringLiteral("251231"));
        // Exactly two groups come from the two bracketed identifiers of the stored value.
        QVERIFY(!harness.control("gs1Identifier:Code:2"));
        QTRY_VERIFY(focused(harness, "gs1Data:Code:0"));
        harness.key(Qt::Key_Return);
        // Return on the first data row goes to the next data row and passes over the identifier,
        // because it is already given.
        QVERIFY(focused(harness, "gs1Data:Code:1"));

        QVERIFY(press(harness, "gs1Add:Code"));
        QVERIFY(harness.type("gs1Identifier:Code:2", QStringLiteral("10")));
        // In a newly added group the identifier is still empty, so Return goes from it to the
        // data.
        harness.key(Qt::Key_Return);
        QVERIFY(focused(harness, "gs1Data:Code:2"));
        QVERIFY(harness.type("gs1Data:Code:2", QStringLiteral("A1")));
        DialogHarness::call(dialog, "scrollTo", {QVariant::fromValue<QObject*>(harness.control("gs1Data:Code:2"))});
        harness.saveForLooking("print-dialog-gs1.png");
        harness.key(Qt::Key_Return);
        QVERIFY(focused(harness, "printInput:Name"));
        QCOMPARE(DialogHarness::call(dialog, "options").toMap().value("inputValues").toMap().value("0").toString(),
                 stored + QStringLiteral("(10)A1"));
        QVERIFY(press(harness, "gs1Remove:Code:0"));
        QVERIFY(press(harness, "printDetail:Code"));
        // Once group 0 is removed and the detail closed, the common field holds only the remaining
        // groups.
        QCOMPARE(shown(harness, "printInput:Code"), QStringLiteral("(17)251231(10)A1"));

        // Not made of bracketed groups: the hint, and the detail stays shut.
        QVERIFY(harness.type("printInput:Code", QStringLiteral("0104006381333931")));
        QVERIFY(press(harness, "printDetail:Code"));
        QCOMPARE(dialog->property("inputError").toString(),
                 QStringLiteral("Diese GS1-Daten können im gemeinsamen Feld bearbeitet oder gescannt werden. Für die "
                                "Unterzeilen Datenbezeichner in Klammern eingeben."));
        QCOMPARE(shown(harness, "printDetail:Code"), QStringLiteral("GS1-Gruppen…"));

        // Empty: the identifiers of the field's default, without data.
        QVERIFY(harness.type("printInput:Code", QString()));
        harness.key(Qt::Key_Delete);
        QVERIFY(press(harness, "printDetail:Code"));
        QCOMPARE(shown(harness, "gs1Identifier:Code:1"), QStringLiteral("17"));
        QCOMPARE(shown(harness, "gs1Data:Code:1"), QString());
        // For an empty value the identifiers come from the field's default, with empty data, and
        // focus goes to the first data row.
        QTRY_VERIFY(focused(harness, "gs1Data:Code:0"));
    }

    // Linked sections: a quantity box where the link leaves it open, rows
    // left alone send an empty map; a cycle blocks the print buttons.
    void linkedSections()
    {
        DialogHarness harness;
        EtkDocument linked = page(60, 40);
        linked.objects = {input(QStringLiteral("Folgewert"), QStringLiteral("f"), 5)};
        QString error;
        QVERIFY(saveEtk(harness.path("Folge.etk"), linked, error));
        EtkDocument top = inputLabel(QStringLiteral("thermal"));
        top.printSettings = EtkPrintSettings();
        // The main label links Folge.etk; the key "1" used below is how the dialog names that
        // linked section.
        top.printSettings->linkedLabels = QStringLiteral("Folge.etk=0");
        m_server.use();
        QVERIFY(harness.openLabel(top));
        QObject* dialog = harness.create(QStringLiteral("PrintJobDialog"));
        // The second flag of `load` is true, so the linked sections are shown.
        DialogHarness::call(dialog, "load", {false, true, QVariantList()});
        QVERIFY(harness.open(dialog));
        QVERIFY(dialog->property("showLinkedInputs").toBool());
        QVERIFY(harness.control("linkedQuantity:1"));
        QVERIFY(harness.type("linkedQuantity:1", QStringLiteral("3")));
        harness.saveForLooking("print-dialog-linked.png");
        QVariantMap map = DialogHarness::call(dialog, "options").toMap();
        // Folgewert was left alone, so the section sends an empty map while the typed quantity 3
        // is sent.
        QCOMPARE(map.value("linkedInputValues").toMap(), (QVariantMap{{"1", QVariantMap()}}));
        QCOMPARE(map.value("linkedQuantities").toMap(), (QVariantMap{{"1", 3}}));
        QVERIFY(map.value("includeLinkedLabels").toBool());

        linked.printSettings = EtkPrintSettings();
        // Folge.etk now links back, which makes a cycle; loading again must report it, and the
        // three print buttons must stay disabled.
        linked.printSettings->linkedLabels = QStringLiteral("Etikett.etk=1");
        QVERIFY(saveEtk(harness.path("Folge.etk"), linked, error));
        DialogHarness::call(dialog, "load", {false, true, QVariantList()});
        QVERIFY(dialog->property("linkedInputError").toString().contains(QStringLiteral("Zyklische")));
        QVERIFY(harness.control("printError")->isVisible());
        for (const char* button : {"printStart", "printPreview", "printPdf"})
            QVERIFY2(!harness.control(QLatin1String(button))->isEnabled(), button);
    }

    // A prefixed input is handed on as typed and formatted once by the
    // print; the label then offers what was typed, which passes its check.
    void prefixedInputPrintedOnce()
    {
        DialogHarness harness;
        EtkDocument document = page(60, 40);
        EtkObject customer = input(QStringLiteral("Kunde"), QStringLiteral("1"), 5);
        customer.inputRules = EtkInputRules();
        // "123" is 3 characters long and lies within the 3 to 5 allowed without the prefix.
        customer.inputRules->minLength = 3;
        customer.inputRules->maxLength = 5;
        customer.inputRules->prefix = QStringLiteral("K-");
        document.objects = {customer};
        QObject* dialog = openDialog(harness, document);
        QVERIFY(dialog);
        QVERIFY(harness.type("printInput:Kunde", QStringLiteral("123")));
        const QVariantMap map = DialogHarness::call(dialog, "options").toMap();
        QCOMPARE(dialog->property("inputError").toString(), QString());
        // The value is handed on without the prefix, and the field still shows it as typed.
        QCOMPARE(map.value("inputValues").toMap().value("0").toString(), QStringLiteral("123"));
        QCOMPARE(shown(harness, "printInput:Kunde"), QStringLiteral("123"));

        const QString pdf = harness.path("Kunde.pdf");
        auto* task = qobject_cast<LabelPrintTask*>(harness.view()->startPrintPdf(QUrl::fromLocalFile(pdf), map));
        QVERIFY(task);
        QSignalSpy finished(task, &LabelPrintTask::finished);
        QVERIFY(!task->running() || finished.wait(60000));
        QVERIFY2(task->succeeded(), qPrintable(task->message()));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        // The prefix must appear exactly once in the printed PDF, so the formatting is not applied
        // twice.
        QVERIFY2(printed.contains(QStringLiteral("K-123")) && !printed.contains(QStringLiteral("K-K-")),
                 qPrintable(printed));
        delete task;

        DialogHarness::call(dialog, "load", {false, false, QVariantList()});
        QTRY_COMPARE(shown(harness, "printInput:Kunde"), QStringLiteral("123"));
        QVERIFY(DialogHarness::call(dialog, "options").toMap().value("inputValues").isValid());
        QCOMPARE(dialog->property("inputError").toString(), QString());
    }

    // Printed from the dialog, values are what the data holds: prices of a
    // REAL column through their mask and a best-before date counted from
    // the day of printing, whatever day the label stored.
    void valuesOfTheDay()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The scope guard puts back the system locale on every exit, failed checks included, so
        // other tests keep their number format.
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
        QTemporaryDir folder;
        const QString database = folder.filePath(QStringLiteral("preise.db"));
        QVERIFY(sqliteWith(database, {QStringLiteral("CREATE TABLE preise (nr INTEGER, preis REAL)"),
                                      QStringLiteral("INSERT INTO preise VALUES (1, 2.5), (2, 1000.1)")}));
        DialogHarness harness;
        EtkDocument document = page(80, 40);
        EtkObject price = text(QString(), 5, 5, 70, 8, 1);
        price.dataMode = 3;
        price.databaseField = QStringLiteral("preis");
        price.numberFormat = 6;
        price.numberMask = QStringLiteral("#,##0.00 €");
        EtkObject bestBefore = text(QStringLiteral("01.01.2000"), 5, 20, 70, 8, 1);
        bestBefore.dataMode = 5;
        // The date stored in the label is ignored; the printed date counts from the day of
        // printing, and the check below expects it five days later.
        bestBefore.dateFormat = EtkDateFormat{QStringLiteral("'MHD:' TT.MM.JJJJ"), 5, 0, 0};
        document.objects = {price, bestBefore};
        m_server.use();
        QVERIFY(harness.openLabel(document));
        QVERIFY(harness.view()->configureDatabase(database, QStringLiteral("SELECT * FROM preise ORDER BY nr"), true));
        QObject* dialog = harness.create(QStringLiteral("PrintJobDialog"));
        // The first flag is true, so the dialog opens with records ticked, and both rows of the
        // table are printed.
        DialogHarness::call(dialog, "load", {true, false, QVariantList()});
        QVERIFY(harness.open(dialog));
        QVERIFY(harness.control("printRecords")->property("checked").toBool());

        const QString pdf = harness.path(QStringLiteral("Preise.pdf"));
        const QDate before = QDate::currentDate();
        auto* task = qobject_cast<LabelPrintTask*>(
            harness.view()->startPrintPdf(QUrl::fromLocalFile(pdf), DialogHarness::call(dialog, "options").toMap()));
        QVERIFY(task);
        const std::unique_ptr<LabelPrintTask> owned(task);
        QSignalSpy finished(task, &LabelPrintTask::finished);
        QVERIFY(!task->running() || finished.wait(60000));
        QVERIFY2(task->succeeded(), qPrintable(task->message()));
        const QDate after = QDate::currentDate();
        QProcess reader;
        reader.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(reader.waitForFinished(30000));
        const QString printed = QString::fromUtf8(reader.readAllStandardOutput());
        const auto bestBeforeOn = [](const QDate& day) {
            return QStringLiteral("MHD: ") + day.addDays(5).toString(QStringLiteral("dd.MM.yyyy"));
        };
        // In German format the mask turns 2.5 into "2,50 €" and 1000.1 into "1.000,10 €".
        QVERIFY2(printed.contains(QStringLiteral("2,50 €")) && printed.contains(QStringLiteral("1.000,10 €")),
                 qPrintable(printed));
        // Each of the two records prints one date. Both the day before the print and the day after
        // are accepted, so a print that runs past midnight still passes.
        QVERIFY2(printed.count(bestBeforeOn(before)) == 2 || printed.count(bestBeforeOn(after)) == 2,
                 qPrintable(printed));
    }

    // A bound field the loaded query lacks is named in the records group.
    void missingFieldNamed()
    {
        DialogHarness harness;
        EtkDocument document = page(60, 40);
        EtkObject price = text(QString(), 5, 5, 50, 8, -1);
        price.dataMode = 3;
        price.databaseField = QStringLiteral("preis");
        document.objects = {price};
        m_server.use();
        QVERIFY(harness.openLabel(document));
        QTemporaryDir folder;
        const QString database =
            sqliteFromCsv(folder, QStringLiteral("artikel.db"), QStringLiteral("Artikel"), numberedCsv(2));
        // The query selects only Nr and Name, so the field "preis" that the label binds is
        // missing.
        QVERIFY(harness.view()->configureDatabase(database, QStringLiteral("SELECT Nr, Name FROM Artikel"), true));
        QObject* dialog = harness.create(QStringLiteral("PrintJobDialog"));
        DialogHarness::call(dialog, "load", {true, false, QVariantList()});
        QVERIFY(harness.open(dialog));
        QQuickItem* note = harness.control(QStringLiteral("printMissingFields"));
        QVERIFY(note && note->isVisible());
        QCOMPARE(note->property("text").toString(),
                 QStringLiteral("Das Feld „preis“ fehlt in der Abfrage; was es zeigen soll, bleibt leer."));
        QVERIFY(QQuickTest::qWaitForPolish(harness.window()));
        // The note is scrolled into view and the window polished before the screenshot is taken.
        DialogHarness::call(dialog, "scrollTo", {QVariant::fromValue<QObject*>(note)});
        QVERIFY(QQuickTest::qWaitForPolish(harness.window()));
        harness.saveForLooking("print-dialog-missing-field.png");
    }

    // A print over the label limit is refused before the PDF file is asked for.
    void oversizedPrintRefusedBeforeTheFileChooser()
    {
        DialogHarness harness;
        QObject* dialog = openDialog(harness, sheet(false));
        QVERIFY(dialog);
        // Without inputs Return prints.
        QTRY_VERIFY(focused(harness, QStringLiteral("printStart")));
        QVERIFY(harness.type("quantity", QStringLiteral("10000")));
        // 10,000 labels × 2 sets = 20,000 labels, above the 10,000 named in the error.
        QVERIFY(harness.type("sets", QStringLiteral("2")));
        SaveDialogAnswer answer(QString(), true);
        QVERIFY(harness.click("printPdf"));
        // The save dialog was never shown, so the refusal comes before the file is asked for, and
        // no print runs.
        QVERIFY(!answer.seen);
        QVERIFY(dialog->property("opened").toBool());
        QCOMPARE(shown(harness, "printError"), tx("Der Druckauftrag umfasst mehr als %1 Etiketten.").arg(10000));
        QVERIFY(!harness.view()->printing());
    }

    // A print PDF is proposed in the folder the last one went to, not beside the label.
    void printPdfStartsInTheLastPrintPdfFolder()
    {
        DialogHarness harness;
        QObject* dialog = openDialog(harness, sheet(false));
        QVERIFY(dialog);
        QVERIFY(QDir(harness.folder()).mkdir(QStringLiteral("druck")));
        // The remembered folder under the key "printPdf" decides where the proposal starts, not
        // the label's own folder.
        harness.view()->rememberFolder(QStringLiteral("printPdf"), QUrl::fromLocalFile(harness.path(QStringLiteral("druck"))));
        SaveDialogAnswer answer(QString(), true);
        QVERIFY(harness.click("printPdf"));
        QVERIFY(answer.seen);
        // The proposed file name is "Etikett-Druck.pdf" inside that folder.
        QCOMPARE(answer.proposed, harness.path(QStringLiteral("druck/Etikett-Druck.pdf")));
        QVERIFY(!harness.view()->printing());
    }

    void valuesFileWithoutMatch()
    {
        DialogHarness harness;
        QObject* dialog = openDialog(harness, inputLabel());
        QVERIFY(dialog);
        QFile file(harness.path("werte.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A key that names no input leaves every row unchanged and gives the error below.
        file.write("Anderes=1\n");
        file.close();
        DialogHarness::call(dialog, "applyValuesFile", {QUrl::fromLocalFile(file.fileName())});
        QCOMPARE(dialog->property("inputError").toString(),
                 QStringLiteral("Die Datei enthält keine Werte für die Felder dieses Etiketts."));
        // Opening write-only again replaces the earlier content, so the second call reads only
        // Name=Erika.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Name=Erika\n");
        file.close();
        DialogHarness::call(dialog, "applyValuesFile", {QUrl::fromLocalFile(file.fileName())});
        // One matching key is enough: the error goes away and the row gets the value.
        QCOMPARE(dialog->property("inputError").toString(), QString());
        QCOMPARE(harness.control("printInput:Name")->property("text").toString(), QStringLiteral("Erika"));
    }

    // A print on `office` stores `office` in a label that names `thermal`,
    // unless editing is locked.
    void printerStored_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("editable") << false;
        QTest::newRow("locked") << true;
    }

    void printerStored()
    {
        QFETCH(bool, locked);
        DialogHarness harness;
        QObject* dialog = openDialog(harness, inputLabel(QStringLiteral("thermal")));
        QVERIFY(dialog);
        harness.view()->setEditingLocked(locked);
        QQuickItem* printers = harness.control("printerChoice");
        // The printer is found by name in the list's model and not by position, because the order
        // of the queues is not fixed.
        const int office = printers->property("model").toStringList().indexOf(QStringLiteral("office"));
        QVERIFY(office >= 0);
        // The index is set directly, with no key or click.
        printers->setProperty("currentIndex", office);
        QSignalSpy started(dialog, SIGNAL(printStarted(QObject*)));
        QVERIFY(harness.click("printStart"));
        QCOMPARE(started.count(), 1);
        auto* task = qobject_cast<LabelPrintTask*>(started.first().first().value<QObject*>());
        QSignalSpy finished(task, &LabelPrintTask::finished);
        // The stored printer is read only after the print has finished.
        QVERIFY(!task->running() || finished.wait(60000));
        // With editing locked the label keeps `thermal`; otherwise it takes the printer that was
        // used.
        QCOMPARE(harness.view()->printSettings().value("printerName").toString(),
                 locked ? QStringLiteral("thermal") : QStringLiteral("office"));
        delete task;
    }
};

MARVOLECT_TEST_MAIN(TestPrintDialog)

#include "tst_print_dialog.moc"
