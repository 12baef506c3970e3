// The print panels and the linked-label editor on a real view: the progress
// panel of real print tasks (cancel, close, the dismissal after success),
// the linked-label list (loading, the row checks, saving and drafts), and
// the driver features of the private cupsd's `thermal` queue.

#include "../print/cups_fixtures.h"
#include "helpers_dialogs.h"

#include "language/Translation.h"
#include "print/LabelPrintTask.h"
#include "print/PrinterSettings.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// The exact text the linked-label dialog shows when a row fails its check. %1 is the row number
// counted from one, so the second row (selectedRow index 1) yields arg(2).
const QString kRowMessage =
    QStringLiteral("Bitte in Zeile %1 eine Etikettendatei und eine Menge von 0 bis 10.000 angeben.");

// Builds the one label every test here prints or edits: a 60×40 page holding a single text object
// set up as a counter through dataMode, counter and number. Printed with quantity 2, it gives the
// "2 Seite(n)" message checked in progressOfSuccess.
EtkDocument counterLabel()
{
    EtkDocument document = page(60, 40);
    EtkObject counter = text(QStringLiteral("0001"), 5, 5, 50, 30, -1);
    counter.dataMode = 1;
    counter.counter = EtkCounter{0, 1, 1, 1, false};
    counter.number = 1;
    document.objects = {counter};
    return document;
}

// Anything that is not a LabelPrintTask counts as not finished. A task that is no longer running
// returns true at once. Otherwise the call waits up to 60 s for finished. The spy is built before
// running() is read.
bool waitFinished(QObject* task)
{
    auto* printTask = qobject_cast<LabelPrintTask*>(task);
    if (!printTask)
        return false;
    QSignalSpy spy(printTask, &LabelPrintTask::finished);
    return !printTask->running() || spy.wait(60000);
}

// Returns "(missing)" rather than an empty string when the control is absent, so a comparison with
// an expected empty text still fails if the control has gone.
QString textOf(const DialogHarness& harness, const QString& name)
{
    QQuickItem* item = harness.control(name);
    return item ? item->property("text").toString() : QStringLiteral("(missing)");
}

} // namespace

// The private cupsd in m_server is started once in initTestCase and is what features() reaches
// through use(). The other tests print only to PDF files or never print.
class TestPrintPanels : public QObject
{
    Q_OBJECT

    CupsServer m_server;

    // The rows of the linked-label list as "path|quantity".
    static QStringList rows(const DialogHarness& harness)
    {
        // Index i runs from 0 until the first missing path control, so only a contiguous run of
        // rows is read. A dialog with no rows gives an empty list.
        QStringList list;
        for (int i = 0; harness.control(QStringLiteral("linkedLabelPath%1").arg(i)); ++i) {
            list.append(textOf(harness, QStringLiteral("linkedLabelPath%1").arg(i)) + u'|'
                        + textOf(harness, QStringLiteral("linkedLabelQuantity%1").arg(i)));
        }
        return list;
    }

private slots:
    void initTestCase()
    {
        // Every expected text below is German, so the language must be set before any dialog is
        // created.
        applyProgramLanguage(QStringLiteral("de"));
        QString error;
        // If the server cannot start, the error text is reported and the whole test case stops
        // here.
        QVERIFY2(m_server.start(error), qPrintable(error));
    }

    // "Abbrechen" while the task runs, "Schließen" afterwards; a successful
    // print PDF closes its panel after six seconds.
    void progressOfSuccess()
    {
        DialogHarness harness;
        QVERIFY(harness.openLabel(counterLabel()));
        // A quantity of 2 with the one-page counter label gives the "2 Seite(n)" in the final
        // message.
        QObject* task = harness.view()->startPrintPdf(QUrl::fromLocalFile(harness.path("druck.pdf")),
                                                      {{"quantity", 2}});
        QVERIFY(task);
        QObject* panel = harness.create(QStringLiteral("PrintProgress"),
                                        {{"task", QVariant::fromValue(task)}, {"width", 400}});
        QVERIFY(panel);
        // The spy is connected before any waiting, so a dismissal emitted during the waits is
        // still counted.
        QSignalSpy dismissed(panel, SIGNAL(dismissed()));
        QElapsedTimer timer;
        // Started right after the panel exists. The 5900 ms floor below leaves 100 ms slack under
        // the six-second dismissal.
        timer.start();
        QCOMPARE(textOf(harness, "printProgressAction"), QStringLiteral("Abbrechen"));
        QVERIFY(waitFinished(task));
        // QTRY because the button text may change only after further events once finished has been
        // emitted.
        QTRY_COMPARE(textOf(harness, "printProgressAction"), QStringLiteral("Schließen"));
        QCOMPARE(textOf(harness, "printProgressMessage"), QStringLiteral("Druck-PDF mit 2 Seite(n) gespeichert."));
        harness.saveForLooking("print-progress.png");
        QVERIFY(dismissed.wait(10000));
        QVERIFY2(timer.elapsed() >= 5900, qPrintable(QString::number(timer.elapsed())));
        delete panel; // the host removes the panel, then dismisses the task
        delete task;
    }

    // A failed print stays until closed; the close button dismisses it.
    void progressOfFailure()
    {
        DialogHarness harness;
        QVERIFY(harness.openLabel(counterLabel()));
        // The target sits in a subfolder "fehlt" that the test never creates, and the task is
        // expected to end with failed set.
        QObject* task = harness.view()->startPrintPdf(
            QUrl::fromLocalFile(harness.path("fehlt/druck.pdf")), {});
        QVERIFY(task);
        QObject* panel = harness.create(QStringLiteral("PrintProgress"),
                                        {{"task", QVariant::fromValue(task)}, {"width", 400}});
        QVERIFY(panel);
        QSignalSpy dismissed(panel, SIGNAL(dismissed()));
        QVERIFY(waitFinished(task));
        QVERIFY(task->property("failed").toBool());
        // The dismissal timer is found by its object name. Not running after a failure is what
        // keeps the panel up until the user acts.
        QObject* timer = panel->findChild<QObject*>(QStringLiteral("printProgressDismissal"));
        QVERIFY(timer);
        QVERIFY(!timer->property("running").toBool());
        QTRY_COMPARE(textOf(harness, "printProgressAction"), QStringLiteral("Schließen"));
        QVERIFY(harness.click("printProgressAction"));
        // Exactly one dismissal, caused by the click and not by any timer.
        QCOMPARE(dismissed.count(), 1);
        delete panel;
        delete task;
    }

    void linkedLabelsLoad()
    {
        DialogHarness harness;
        QVERIFY(harness.openLabel(counterLabel()));
        QObject* dialog = harness.create(QStringLiteral("LinkedLabelsDialog"));
        QVERIFY(dialog);
        // Trace of this text: "a=b.etk=3" splits at its last '=' into a=b.etk and 3. "=5" stays a
        // path with an empty quantity. The empty line is dropped. "  x.etk = 0 " is trimmed to
        // x.etk and 0. The \r before \n does not reach a row, and "ohne", which has no '=',
        // becomes a path with no quantity.
        DialogHarness::call(dialog, "load", {QStringLiteral("a=b.etk=3\r\n=5\n\n  x.etk = 0 \nohne")});
        QVERIFY(harness.open(dialog));
        QCOMPARE(rows(harness), (QStringList{"a=b.etk|3", "=5|", "x.etk|0", "ohne|"}));
        harness.saveForLooking("linked-labels.png");
        // "=5" has no quantity: saving stops at its row.
        QVERIFY(harness.click("linkedLabelsOk"));
        QCOMPARE(textOf(harness, "linkedLabelsError"), kRowMessage.arg(2));
        QVERIFY(dialog->property("opened").toBool());
        // selectedRow counts from zero, so the failing second row is 1 while the message says 2.
        QCOMPARE(dialog->property("selectedRow").toInt(), 1);
        // A failed OK writes nothing, so the setting stays empty.
        QCOMPARE(harness.view()->printSettings().value("linkedLabels").toString(), QString());
    }

    void linkedLabelsQuantity_data()
    {
        // Boundary cases: 0 and 10000 pass. 10001, -1 and the fraction 2.5 are rejected.
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<bool>("valid");
        QTest::newRow("10001") << "10001" << false;
        QTest::newRow("-1") << "-1" << false;
        QTest::newRow("2.5") << "2.5" << false;
        QTest::newRow("10000") << "10000" << true;
        QTest::newRow("0") << "0" << true;
    }

    void linkedLabelsQuantity()
    {
        QFETCH(QString, quantity);
        QFETCH(bool, valid);
        DialogHarness harness;
        QVERIFY(harness.openLabel(counterLabel()));
        QObject* dialog = harness.create(QStringLiteral("LinkedLabelsDialog"));
        // The first row is always valid, so any error can only name row 2.
        DialogHarness::call(dialog, "load", {QStringLiteral("gut.etk=1\nFolge.etk=") + quantity});
        QVERIFY(harness.open(dialog));
        QVERIFY(harness.click("linkedLabelsOk"));
        if (valid) {
            QTRY_VERIFY(!dialog->property("visible").toBool());
            QCOMPARE(harness.view()->printSettings().value("linkedLabels").toString(),
                     QStringLiteral("gut.etk=1\nFolge.etk=") + quantity);
        } else {
            QCOMPARE(textOf(harness, "linkedLabelsError"), kRowMessage.arg(2));
            QCOMPARE(harness.view()->printSettings().value("linkedLabels").toString(), QString());
        }
    }

    // Rows typed and inserted by the user; a draft goes back without
    // touching the label; an empty list saves an empty text.
    void linkedLabelsEdit()
    {
        DialogHarness harness;
        EtkDocument label = counterLabel();
        // Gives the label its own print settings holding one linked label, which load(QVariant())
        // then reads.
        label.printSettings = EtkPrintSettings();
        label.printSettings->linkedLabels = QStringLiteral("alt.etk=2");
        QVERIFY(harness.openLabel(label));
        QObject* dialog = harness.create(QStringLiteral("LinkedLabelsDialog"));
        DialogHarness::call(dialog, "load", {QVariant()}); // no draft: the label's own list
        QVERIFY(harness.open(dialog));
        QCOMPARE(rows(harness), QStringList{"alt.etk|2"});
        // The inserted row takes index 1, after the label's existing row, so its controls are
        // linkedLabelPath1 and linkedLabelQuantity1.
        QVERIFY(harness.click("linkedLabelInsert"));
        QVERIFY(harness.type("linkedLabelPath1", QStringLiteral("neu.etk")));
        QVERIFY(harness.type("linkedLabelQuantity1", QStringLiteral("7")));
        QVERIFY(harness.click("linkedLabelsOk"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(harness.view()->printSettings().value("linkedLabels").toString(),
                 QStringLiteral("alt.etk=2\nneu.etk=7"));

        // With draftOnly the result is handed out through draftAccepted instead of being written
        // into the view's print settings.
        QObject* draft = harness.create(QStringLiteral("LinkedLabelsDialog"), {{"draftOnly", true}});
        QSignalSpy accepted(draft, SIGNAL(draftAccepted(QString)));
        DialogHarness::call(draft, "load", {QStringLiteral("entwurf.etk=4")});
        QVERIFY(harness.open(draft));
        QVERIFY(harness.click("linkedLabelDelete"));
        QCOMPARE(rows(harness), QStringList());
        QVERIFY(harness.click("linkedLabelsOk"));
        QCOMPARE(accepted.count(), 1);
        // A list with no rows is reported as an empty string.
        QCOMPARE(accepted.first().first().toString(), QString());
        // Still the value saved by the first dialog, proving the draft left the label untouched.
        QCOMPARE(harness.view()->printSettings().value("linkedLabels").toString(),
                 QStringLiteral("alt.etk=2\nneu.etk=7"));

        QObject* empty = harness.create(QStringLiteral("LinkedLabelsDialog"));
        // An empty text loads no rows. OK then overwrites the earlier "alt.etk=2\nneu.etk=7" with
        // an empty list.
        DialogHarness::call(empty, "load", {QString()});
        QVERIFY(harness.open(empty));
        QVERIFY(harness.click("linkedLabelsOk"));
        QTRY_VERIFY(!empty->property("visible").toBool());
        QCOMPARE(harness.view()->printSettings().value("linkedLabels").toString(), QString());
    }

    // `thermal`'s label-printer features, a choice stored and read back, all
    // of its features on demand, and an offset out of range not stored.
    void features()
    {
        DialogHarness harness;
        // Called before the panel is created and given a printer name, so the lookup of thermal
        // goes to the private server.
        m_server.use();
        QVERIFY(harness.openLabel(counterLabel()));
        QObject* panel = harness.create(QStringLiteral("PrinterFeaturePanel"), {{"width", 520}});
        QVERIFY(panel);
        panel->setProperty("printerName", QStringLiteral("thermal"));
        // Read straight after setting printerName, so the test relies on the feature list being
        // filled during that setProperty call.
        const QVariantList features = panel->property("features").toList();
        QStringList names;
        for (const QVariant& feature : features)
            names.append(feature.toMap().value("name").toString());
        // The default view lists 4 features. printerFeaturesAll later raises this to 9.
        QCOMPARE(names.size(), 4);
        QQuickItem* darkness = harness.control(QStringLiteral("printerFeature:Darkness"));
        // On failure the message lists the feature names that were found, to show what the queue
        // offered instead.
        QVERIFY2(darkness, qPrintable(names.join(", ")));
        QCOMPARE(darkness->property("currentText").toString(), QStringLiteral("Printer Default"));
        harness.saveForLooking("printer-features.png");

        // The list opened with the space key, 25 highlighted and taken with Return.
        const QStringList labels = darkness->property("model").toStringList();
        const int target = labels.indexOf(QStringLiteral("25"));
        // Greater than zero both proves "25" exists and ensures at least one Down press is needed
        // from the default entry.
        QVERIFY(target > 0);
        darkness->forceActiveFocus();
        harness.key(Qt::Key_Space);
        QTRY_VERIFY(darkness->property("popup").value<QObject*>()->property("opened").toBool());
        // One Down press per step from the current index to the target, so the highlight lands on
        // "25" before Return.
        for (int i = darkness->property("currentIndex").toInt(); i < target; ++i)
            harness.key(Qt::Key_Down);
        harness.key(Qt::Key_Return);
        // The stored text for thermal must hold the quoted pair. QTRY allows the store to happen
        // after the key event returns.
        QTRY_VERIFY(storedPrinterSettings(QStringLiteral("thermal")).contains("\"Darkness\",\"25\""));
        QTRY_COMPARE(harness.control(QStringLiteral("printerFeature:Darkness"))->property("currentText").toString(),
                     QStringLiteral("25"));
        // An empty message means storing the choice raised no error.
        QCOMPARE(panel->property("message").toString(), QString());

        QVERIFY(harness.click("printerFeaturesAll"));
        QCOMPARE(panel->property("features").toList().size(), 9);

        // Every acceptable edit is stored at once: "6" is, "60" (outside
        // -50..50) is not; reload() itself stores nothing.
        QVERIFY(harness.type(QStringLiteral("Druckversatz waagerecht"), QStringLiteral("60")));
        QCOMPARE(harness.view()->printerOffset(QStringLiteral("thermal")).value("x").toDouble(), 6.0);
        // Taken just before reload so the comparison covers only what reload writes.
        const QByteArray before = applicationSettingsSnapshot();
        DialogHarness::call(panel, "reload");
        QCOMPARE(applicationSettingsSnapshot(), before);
        // 2 lies within -50..50 and is stored on the y axis.
        QVERIFY(harness.type(QStringLiteral("Druckversatz senkrecht"), QStringLiteral("2")));
        QCOMPARE(harness.view()->printerOffset(QStringLiteral("thermal")).value("y").toDouble(), 2.0);
    }

private:
    // Every key of the settings store with its value, to see that nothing was written.
    static QByteArray applicationSettingsSnapshot()
    {
        // Each value is turned into text with toString and each pair ends in '\n', so two
        // snapshots compare equal when the keys and their string forms match.
        QSettings settings = applicationSettings();
        QByteArray all;
        for (const QString& key : settings.allKeys())
            all += key.toUtf8() + '=' + settings.value(key).toString().toUtf8() + '\n';
        return all;
    }
};

MARVOLECT_TEST_MAIN(TestPrintPanels)

#include "tst_print_panels.moc"
