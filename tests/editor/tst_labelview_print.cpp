// Printing from a view: the print-option map and its refusals, the records
// a print takes from the view's SQLite records, prints on the private
// cupsd's `thermal` queue with the values written back into the label
// (undo, edits made meanwhile, another label opened meanwhile, locked
// labels; none after a print PDF), and prints while another process holds
// a global counter's lock.

#include "../print/cups_fixtures.h"
#include "../print/link_fixtures.h"
#include "database_fixtures.h"
#include "editor/ProgramPreferences_p.h"
#include "editor_fixtures.h"
#include "lock_holder.h"
#include "testmain.h"

#include "language/Translation.h"
#include "print/LabelPrintTask.h"
#include "print/PrinterSettings.h"
#include "values/GlobalVariables.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Status for any numeric print option that is out of range or not a whole number; many rows of
// options_data expect it.
const QString kNumbersInvalid =
    QStringLiteral("Druckmenge, Kopien, Sätze, Datensatzbereich, Startfeld oder Drehung ist ungültig.");
// Status for an input or linked input whose key is not usable as an object number, such as -1 or
// "a".
const QString kInputInvalid = QStringLiteral("Eine Eingabe gehört nicht zu einem variablen Druckfeld.");

// A 60 x 40 mm label, one per page: counter T1 at 0001, a fixed text T2,
// counter T3 at 0100.
EtkDocument counterLabel()
{
    // Shrinks label and page of the grid fixture to the same 60 × 40 mm so each page holds one
    // label. numbered gives the objects numbers 1 to 3, which input keys and write-back checks
    // rely on.
    EtkDocument document = gridLabel();
    document.labelWidth = document.pageWidth = 60;
    document.labelHeight = document.pageHeight = 40;
    document.objects = {numbered(counterObject(QStringLiteral("0001")), 1),
                        numbered(textObject(QStringLiteral("fest")), 2),
                        numbered(counterObject(QStringLiteral("0100")), 3)};
    return document;
}

QString textOf(const LabelView& view, int index)
{
    // value() yields a default object for an index out of range, so such a call gives an empty
    // text instead of failing.
    return view.document().objects.value(index).text;
}

// Waits for the end of a task the view started; false when it did not end.
bool finished(QObject* task)
{
    // A null or other kind of object counts as not finished.
    auto* printTask = qobject_cast<LabelPrintTask*>(task);
    if (!printTask)
        return false;
    QSignalSpy spy(printTask, &LabelPrintTask::finished);
    // A task that has already ended returns true at once, since its finished signal would not come
    // again; otherwise it waits up to two minutes.
    return !printTask->running() || spy.wait(120000);
}

} // namespace

// One print server and one temporary folder serve all test functions; init clears the settings
// before each of them.
class TestLabelViewPrint : public QObject
{
    Q_OBJECT

    CupsServer m_server;
    // Holds the label files and PDF targets of all tests.
    QTemporaryDir m_dir;
    // Raised by every new file name, in openCounterLabel and pdfTarget alike, so no file
    // overwrites another.
    int m_serial = 0;

    // The counter label saved as a file of its own and opened in `view`.
    QString openCounterLabel(LabelView& view)
    {
        // A new file on every call means a second call in the same view opens a different
        // document, which otherLabelOpened needs.
        const QString path = m_dir.filePath(QStringLiteral("zaehler%1.etk").arg(++m_serial));
        writeLabel(path, counterLabel());
        // A failed open only warns; the caller then fails on its own later checks.
        if (!view.openDocument(QUrl::fromLocalFile(path)))
            qWarning("openDocument: %s", qPrintable(view.status()));
        return path;
    }

    QUrl pdfTarget()
    {
        return QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("druck%1.pdf").arg(++m_serial)));
    }

private slots:
    // Loads the German translation the expected status texts are written in, then starts the print
    // server with the queues thermal and office.
    void initTestCase()
    {
        applyProgramLanguage(QStringLiteral("de"));
        QVERIFY(m_dir.isValid());
        QString error;
        // If the server does not start, no print test can run, so the whole case stops with the
        // server's message.
        QVERIFY2(m_server.start(error), qPrintable(error));
    }

    void init() { clearSettings(); }

    void options_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QList<int>>("numbers"); // quantity, first, count, rotation, start slot, copies, sets
        // Results when nothing is given: quantity 1, first record 0, record count -1, rotation 0,
        // start slot 1, one copy and one set.
        const QList<int> defaults{1, 0, -1, 0, 1, 1, 1};
        QTest::newRow("defaults") << QVariantMap() << QString() << defaults;
        // Whole numbers given as the text "3" or the float 666.0 are accepted. Start slot 9801 is
        // accepted here, while the 9802 row below is refused.
        QTest::newRow("all numbers")
            << QVariantMap{{"quantity", 5}, {"firstRecord", 2}, {"recordCount", 0}, {"rotation", 270},
                           {"startSlot", 9801}, {"copiesPerLabel", "3"}, {"labelSets", 666.0}}
            << QString() << QList<int>{5, 2, 0, 270, 9801, 3, 666};
        // Counted before anything is prepared: quantity × copies × sets.
        QTest::newRow("over the label limit")
            << QVariantMap{{"quantity", 10000}, {"labelSets", 2}}
            << QStringLiteral("Der Druckauftrag umfasst mehr als 10000 Etiketten.") << defaults;
        QTest::newRow("rotation 45") << QVariantMap{{"rotation", 45}} << kNumbersInvalid << defaults;
        QTest::newRow("start slot 9802") << QVariantMap{{"startSlot", 9802}} << kNumbersInvalid << defaults;
        QTest::newRow("quantity 0") << QVariantMap{{"quantity", 0}} << kNumbersInvalid << defaults;
        QTest::newRow("copies 2.5") << QVariantMap{{"copiesPerLabel", 2.5}} << kNumbersInvalid << defaults;
        QTest::newRow("record count -2") << QVariantMap{{"recordCount", -2}} << kNumbersInvalid << defaults;
        QTest::newRow("sets as word") << QVariantMap{{"labelSets", "zwei"}} << kNumbersInvalid << defaults;
        // Record numbers are ignored without useDatabase, even when repeated.
        QTest::newRow("record numbers without database")
            << QVariantMap{{"recordNumbers", QVariantList{2, 2}}} << QString() << defaults;
        QTest::newRow("record not loaded")
            << QVariantMap{{"useDatabase", true}, {"recordNumbers", QVariantList{1}}}
            << QStringLiteral("Der ausgewählte Datensatz ist nicht mehr verfügbar.") << defaults;
        QTest::newRow("input key -1") << QVariantMap{{"inputValues", QVariantMap{{"-1", "x"}}}} << kInputInvalid
                                      << defaults;
        // Linked quantities are checked only with includeLinkedLabels: the same 0 passes here and
        // is refused in the next row.
        QTest::newRow("linked quantity ignored")
            << QVariantMap{{"linkedQuantities", QVariantMap{{"1", 0}}}} << QString() << defaults;
        QTest::newRow("linked quantity 0")
            << QVariantMap{{"includeLinkedLabels", true}, {"linkedQuantities", QVariantMap{{"1", 0}}}}
            << QStringLiteral("Die Druckmenge eines Folgeetiketts ist ungültig.") << defaults;
        QTest::newRow("linked input key")
            << QVariantMap{{"includeLinkedLabels", true}, {"linkedInputValues", QVariantMap{{"1", QVariantMap{{"a", 1}}}}}}
            << kInputInvalid << defaults;
    }

    // Accepted rows compare the seven numbers in the row's order. Refused rows also show the same
    // refusal from PDF printing and the preview, without any print starting.
    void options()
    {
        QFETCH(QVariantMap, map);
        QFETCH(QString, message);
        QFETCH(QList<int>, numbers);
        auto view = viewWith(counterLabel());
        EtkDocument document = view->document();
        LabelPrintOptions options;
        QCOMPARE(view->collectPrintOptions(document, options, map), message.isEmpty());
        if (!message.isEmpty()) {
            QCOMPARE(view->status(), message);
            QVERIFY(view->error());
            // startPrintPdf returns no task and preparePrintPreview returns 0 pages for the same
            // map.
            QVERIFY(view->startPrintPdf(pdfTarget(), map) == nullptr);
            QCOMPARE(view->preparePrintPreview(map), 0);
            QVERIFY(!view->printing());
            return;
        }
        QCOMPARE((QList<int>{options.quantity, options.firstRecord, options.recordCount, options.rotation,
                             options.startSlot, options.copiesPerLabel, options.labelSets}),
                 numbers);
        // No row selects records, so the options carry none and database use stays off.
        QVERIFY(options.records.isEmpty());
        QVERIFY(!options.useDatabase);
    }

    // Chosen records print in the order given; without "useDatabase" the
    // record shown in the editor prints; a range follows the order the
    // record dialog last showed.
    void records()
    {
        // A five-row SQLite table built from a numbered CSV; its names run from "Name 1" to "Name
        // 5", as the checks show.
        const QString database =
            sqliteFromCsv(m_dir, QStringLiteral("artikel.db"), QStringLiteral("Artikel"), numberedCsv(5));
        QVERIFY(!database.isEmpty());
        // The field shows "eigen" in the editor; the check after printing shows that records fill
        // only the job, not the document.
        auto view = viewWith(withObjects({numbered(fieldText(QStringLiteral("Name"), QStringLiteral("eigen"), 5), 1)}));
        QVERIFY2(view->configureDatabase(database, QStringLiteral("SELECT Nr, Name FROM Artikel ORDER BY id"), true),
                 qPrintable(view->status()));
        QCOMPARE(view->databaseRecordCount(), 5);
        // The names on the prepared pages, or the refusal.
        const auto printed = [&view](const QVariantMap& map) {
            LabelPrintJob job;
            // A refusal comes back as the status text, so one comparison covers both outcomes.
            return view->preparePrint(job, map) ? cellTexts(job, 0) : QStringList{view->status()};
        };
        const QString unavailable = QStringLiteral("Der ausgewählte Datensatz ist nicht mehr verfügbar.");

        QCOMPARE(printed({{"useDatabase", true}, {"recordNumbers", QVariantList{3, 1}}}),
                 (QStringList{"Name 3", "Name 1"}));
        // A duplicate (2, 2), a number past the last record (6) and a fraction (1.5) each refuse
        // the whole selection.
        for (const QVariantList& numbers : {QVariantList{2, 2}, QVariantList{6}, QVariantList{1.5}})
            QCOMPARE(printed({{"useDatabase", true}, {"recordNumbers", numbers}}), QStringList{unavailable});

        // Without useDatabase, the record shown, 4, fills both labels of quantity 2.
        QVERIFY(view->showDatabaseRecord(4));
        QCOMPARE(printed({{"quantity", 2}}), (QStringList{"Name 4", "Name 4"}));
        QCOMPARE(view->document().objects.first().text, QStringLiteral("eigen"));

        const QVariantMap range{{"useDatabase", true}, {"firstRecord", 1}, {"recordCount", 3}};
        // Ordering by Name descending makes records 1 to 3 of the range Name 5, 4 and 3; calling
        // without arguments brings back the query's own order, 1, 2 and 3.
        view->databaseRecordOrder(QStringLiteral("Name"), true);
        QCOMPARE(printed(range), (QStringList{"Name 5", "Name 4", "Name 3"}));
        view->databaseRecordOrder();
        QCOMPARE(printed(range), (QStringList{"Name 1", "Name 2", "Name 3"}));
    }

    // Inputs, linked quantities and inputs by their keys; the driver
    // settings of the program with the view's own laid over them.
    void optionsCarried()
    {
        // Program-wide driver settings for two printers: the label's own settings replace only
        // those of thermal, while office's pass through.
        storePrinterSettings(QStringLiteral("office"), QByteArrayLiteral("[\"Duplex\",\"None\"]"));
        storePrinterSettings(QStringLiteral("thermal"), QByteArrayLiteral("[\"Darkness\",\"5\"]"));
        EtkDocument label = counterLabel();
        // With inLabel set, the label's own value Darkness 12 replaces the program's 5 for its
        // printer.
        label.printerSettings.inLabel = true;
        label.printerSettings.printer = QStringLiteral("thermal");
        label.printerSettings.cups = {{QStringLiteral("Darkness"), QStringLiteral("12")}};
        LabelView view;
        const QString path = m_dir.filePath(QStringLiteral("treiber.etk"));
        writeLabel(path, label);
        QVERIFY(view.openDocument(QUrl::fromLocalFile(path)));
        EtkDocument document = view.document();
        LabelPrintOptions options;
        const QVariantMap map{{"includeLinkedLabels", true},
                              {"inputValues", QVariantMap{{"0", "a"}, {"2", 7}}},
                              {"linkedQuantities", QVariantMap{{"1.2", 4}}},
                              {"linkedInputValues", QVariantMap{{"1", QVariantMap{{"3", "b"}}}}}};
        QVERIFY(view.collectPrintOptions(document, options, map));
        // Input keys become integer object numbers and values become text, so 7 arrives as "7".
        QCOMPARE(options.variables.inputValues, (QHash<qint64, QString>{{0, "a"}, {2, "7"}}));
        // Linked quantities keep their text key "1.2"; linked inputs are grouped by the linked
        // label's key, with integer object keys inside.
        QCOMPARE(options.linkedQuantities, (QHash<QString, int>{{"1.2", 4}}));
        QCOMPARE(options.linkedInputValues.value("1"), (QHash<qint64, QString>{{3, "b"}}));
        QCOMPARE(options.printerSettings.value("office"), QByteArrayLiteral("[\"Duplex\",\"None\"]"));
        QCOMPARE(options.printerSettings.value("thermal"), QByteArrayLiteral("[\"Darkness\",\"12\"]"));
    }

    // Fonts missing from the system block printing only while the program
    // preference says so; no document at all refuses without a status.
    void missingFonts()
    {
        EtkDocument label = counterLabel();
        // A family not installed on the system, so the first collection passes and only the stored
        // preference blocks it.
        label.objects[1].fontFamily = QStringLiteral("Marvolect Fehlschrift");
        auto view = viewWith(label);
        EtkDocument document = view->document();
        LabelPrintOptions options;
        QVERIFY(view->collectPrintOptions(document, options, {}));
        // Stored after the view exists, the preference still applies to the next collection.
        QVERIFY(storeProgramPreferences({{"blockMissingFonts", true}}));
        QVERIFY(!view->collectPrintOptions(document, options, {}));
        QCOMPARE(view->status(), QStringLiteral("Druck gesperrt: Schriften fehlen (Marvolect Fehlschrift). Die Sperre "
                                                "lässt sich in den Programmeinstellungen aufheben."));

        // A view without a document refuses both collection and PDF printing and leaves the status
        // empty.
        LabelView empty;
        QVERIFY(!empty.collectPrintOptions(document, options, {}));
        QVERIFY(empty.startPrintPdf(pdfTarget(), {}) == nullptr);
        QCOMPARE(empty.status(), QString());
    }

    void refusedTargets()
    {
        auto view = viewWith(counterLabel());
        // A blank printer name is refused before anything is prepared.
        QVERIFY(view->startPrint(QStringLiteral("  "), {}) == nullptr);
        QCOMPARE(view->status(), QStringLiteral("Bitte einen verfügbaren Drucker wählen."));
        const QString pdfMessage = QStringLiteral("Bitte einen lokalen Dateinamen mit der Endung .pdf wählen.");
        // A name without .pdf, a web URL and an empty URL get the same message from both PDF
        // calls; the status is cleared before each call so every check sees a new write.
        for (const QUrl& url : {QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("druck.txt"))),
                                QUrl(QStringLiteral("https://example.org/druck.pdf")), QUrl()}) {
            view->setStatus({}, false);
            QVERIFY(view->startPrintPdf(url, {}) == nullptr);
            QCOMPARE(view->status(), pdfMessage);
            view->setStatus({}, false);
            QVERIFY(!view->exportPrintPdf(url, {}));
            QCOMPARE(view->status(), pdfMessage);
        }
        // None of the refusals started a print, so cancelling has nothing to stop and leaves the
        // status as set.
        QVERIFY(!view->printing());
        view->setStatus(QStringLiteral("vorher"), false);
        view->cancelCurrentPrint();
        QCOMPARE(view->status(), QStringLiteral("vorher"));
    }

    // A print on a queue advances the counters as one undoable step; a
    // print PDF, through the task or at once, writes nothing back.
    void printWritesBack()
    {
        LabelView view;
        openCounterLabel(view);
        // Expected to fire twice, once at the start and once at the end.
        QSignalSpy printingChanged(&view, &LabelView::printingChanged);
        QObject* task = view.startPrint(QStringLiteral("thermal"), {{"quantity", 3}});
        QVERIFY2(task, qPrintable(view.status()));
        QVERIFY(view.printing());
        QCOMPARE(task->property("title").toString(), view.documentName());
        QVERIFY(finished(task));
        QVERIFY(!view.printing());
        QCOMPARE(printingChanged.count(), 2);
        QCOMPARE(view.status(), QStringLiteral("3 Seite(n) an „thermal“ übergeben."));
        QVERIFY(!view.error());
        // Three labels take counter T1 from 0001 to 0004 and T3 from 0100 to 0103; the fixed text
        // T2 stays.
        QCOMPARE(textOf(view, 0), QStringLiteral("0004"));
        QCOMPARE(textOf(view, 2), QStringLiteral("0103"));
        // The write-back is one undo step and marks the label dirty; undoing it restores both
        // counters.
        QCOMPARE(view.undoCount(), 1);
        QVERIFY(view.dirty());
        QVERIFY(view.undo());
        QCOMPARE(textOf(view, 0), QStringLiteral("0001"));
        QCOMPARE(textOf(view, 2), QStringLiteral("0100"));

        const QUrl pdf = pdfTarget();
        // A three-page print PDF leaves the counters at 0001 and adds no undo step; the count is 0
        // because the earlier step was undone.
        QObject* pdfTask = view.startPrintPdf(pdf, {{"quantity", 3}});
        QVERIFY2(pdfTask, qPrintable(view.status()));
        QVERIFY(finished(pdfTask));
        QCOMPARE(view.status(), QStringLiteral("Druck-PDF mit 3 Seite(n) gespeichert."));
        QVERIFY(pdfSummary(pdf.toLocalFile()).startsWith(QStringLiteral("3 × ")));
        QCOMPARE(textOf(view, 0), QStringLiteral("0001"));
        QCOMPARE(view.undoCount(), 0);

        const QUrl again = pdfTarget();
        // exportPrintPdf writes at once and reports success as a boolean instead of returning a
        // task.
        QVERIFY(view.exportPrintPdf(again, {{"quantity", 2}}));
        QCOMPARE(view.status(), QStringLiteral("Druck-PDF mit 2 Seite(n) gespeichert."));
        QVERIFY(pdfSummary(again.toLocalFile()).startsWith(QStringLiteral("2 × ")));
        QCOMPARE(textOf(view, 0), QStringLiteral("0001"));
        // The test deletes the tasks the view returned.
        delete task;
        delete pdfTask;
    }

    // An object edited right after the start keeps the edit; the other
    // counter still advances.
    void editDuringPrint()
    {
        LabelView view;
        openCounterLabel(view);
        QObject* task = view.startPrint(QStringLiteral("thermal"), {{"quantity", 2}});
        QVERIFY(task);
        // The edit made while the task runs keeps its value for object 0, and only T3 advances by
        // the two labels, 0100 to 0102; the undo count of 2 is the edit plus the write-back.
        QVERIFY(commitEdit(view, [](EtkDocument& d) { d.objects[0].text = QStringLiteral("0500"); }));
        QVERIFY(finished(task));
        QCOMPARE(textOf(view, 0), QStringLiteral("0500"));
        QCOMPARE(textOf(view, 2), QStringLiteral("0102"));
        QCOMPARE(view.undoCount(), 2);
        delete task;
    }

    // Another label opened right after the start gets nothing, not even the status.
    void otherLabelOpened()
    {
        LabelView view;
        openCounterLabel(view);
        QObject* task = view.startPrint(QStringLiteral("thermal"), {});
        QVERIFY(task);
        // A second file opened in the same view while the first print runs; the finished task must
        // neither write to it nor overwrite the status set afterwards.
        openCounterLabel(view);
        view.setStatus(QStringLiteral("neu geöffnet"), false);
        QVERIFY(finished(task));
        QCOMPARE(view.status(), QStringLiteral("neu geöffnet"));
        QCOMPARE(textOf(view, 0), QStringLiteral("0001"));
        QVERIFY(!view.dirty());
        QVERIFY(!view.printing());
        delete task;
    }

    // A clean label with editing or saving locked stays clean; the values
    // still arrive.
    void lockedLabelStaysClean_data()
    {
        QTest::addColumn<QByteArray>("lock");
        QTest::newRow("editing") << QByteArray("editingLocked");
        QTest::newRow("saving") << QByteArray("savingLocked");
    }

    void lockedLabelStaysClean()
    {
        QFETCH(QByteArray, lock);
        LabelView view;
        openCounterLabel(view);
        // The row's lock is set as a property by its name.
        view.setProperty(lock.constData(), true);
        QObject* task = view.startPrint(QStringLiteral("thermal"), {});
        QVERIFY2(task, qPrintable(view.status()));
        QVERIFY(finished(task));
        // Counter T1 advances to 0002 and an undo step exists, yet the label does not become
        // dirty.
        QCOMPARE(textOf(view, 0), QStringLiteral("0002"));
        QVERIFY(!view.dirty());
        QVERIFY(view.canUndo());
        delete task;
    }

    // A label without file prints as "Unbenannt.etk".
    void untitledLabel()
    {
        // viewWith gives a label with no file behind it.
        auto view = viewWith(counterLabel());
        QObject* task = view->startPrint(QStringLiteral("thermal"), {});
        QVERIFY(task);
        QCOMPARE(task->property("title").toString(), QStringLiteral("Unbenannt.etk"));
        QVERIFY(finished(task));
        QCOMPARE(textOf(*view, 0), QStringLiteral("0002"));
        delete task;
    }

    // The task waits for a global counter's lock held by another process;
    // meanwhile a second print is refused. Once the lock is free the next
    // print (before the first task is dismissed) reaches the queue and the
    // counter advances in the label and in its file.
    void thermalWithLockedCounter()
    {
        const QString folder = m_dir.filePath(QStringLiteral("var"));
        QVERIFY(QDir().mkpath(folder));
        QString error;
        // The global counter's value lives in Zaehler.VAR inside the folder stored as
        // variables/directory.
        QVERIFY(writeGlobalVariable(folder, QStringLiteral("Zaehler"), QStringLiteral("0041"), error));
        applicationSettings().setValue(QStringLiteral("variables/directory"), folder);
        EtkDocument label = counterLabel();
        // Object 0 becomes a counter bound to the global variable Zaehler, keeping object number
        // 1.
        label.objects[0] = numbered(globalObject(counterObject(QStringLiteral("0001")), QStringLiteral("Zaehler")), 1);
        label.objects[0].counter->counterGlobal = true; // the file keeps a counter's flag there
        LabelView view;
        const QString path = m_dir.filePath(QStringLiteral("global.etk"));
        writeLabel(path, label);
        QVERIFY(view.openDocument(QUrl::fromLocalFile(path)));

        LockHolder holder;
        // The lock is taken on the absolute path of the variable file itself.
        QVERIFY(holder.start(QFileInfo(folder + QStringLiteral("/Zaehler.VAR")).absoluteFilePath()));
        // Jobs already on the queue, so only a job added by these prints is counted.
        const QList<int> before = queueJobs(QStringLiteral("thermal"));
        QObject* first = view.startPrint(QStringLiteral("thermal"), {{"quantity", 2}});
        QVERIFY2(first, qPrintable(view.status()));
        // While the first task waits for the lock, a second start for the same label is refused
        // with a status.
        QVERIFY(view.startPrint(QStringLiteral("thermal"), {}) == nullptr);
        QCOMPARE(view.status(), QStringLiteral("Für dieses Etikett läuft bereits ein Druckauftrag."));
        QVERIFY(finished(first));
        // The first task ends with an error because the lock could not be taken; nothing is
        // written back and the label stays clean.
        QVERIFY2(view.error(), qPrintable(view.status()));
        QVERIFY2(view.status().startsWith(QStringLiteral("Variablendatei konnte nicht gesperrt werden.")),
                 qPrintable(view.status()));
        QVERIFY(!view.dirty());
        holder.kill();

        // After kill the lock is free, and the second print starts while the first task object
        // still exists.
        QObject* second = view.startPrint(QStringLiteral("thermal"), {{"quantity", 2}});
        QVERIFY2(second, qPrintable(view.status()));
        QVERIFY(finished(second));
        QCOMPARE(view.status(), QStringLiteral("2 Seite(n) an „thermal“ übergeben."));
        QVERIFY2(m_server.waitIdle(QStringLiteral("thermal"), error), qPrintable(error));
        // Exactly one new job arrived: the failed first task submitted nothing.
        QCOMPARE(queueJobs(QStringLiteral("thermal")).size(), before.size() + 1);
        QString value;
        QVERIFY(readGlobalVariable(folder, QStringLiteral("Zaehler"), value, error));
        // Two labels advance the global counter from 0041 to 0043, both in its file and in object
        // 0; the local counter T3 goes from 0100 to 0102.
        QCOMPARE(value, QStringLiteral("0043"));
        QCOMPARE(textOf(view, 0), QStringLiteral("0043"));
        QCOMPARE(textOf(view, 2), QStringLiteral("0102"));
        view.cancelCurrentPrint(); // finished: nothing happens
        QCOMPARE(view.status(), QStringLiteral("2 Seite(n) an „thermal“ übergeben."));
        delete first;
        delete second;
    }

    // A duplex value that is no number becomes 0 (one-sided), not the
    // driver's own choice.
    void driverOverrideAsText()
    {
        auto view = viewWith(counterLabel());
        const QList<int> before = queueJobs(QStringLiteral("office"));
        QObject* task = view->startPrint(QStringLiteral("office"), {{"driverDuplex", "abc"}});
        QVERIFY(task);
        QVERIFY(finished(task));
        QVERIFY2(!view->error(), qPrintable(view->status()));
        const QList<int> jobs = queueJobs(QStringLiteral("office"));
        QCOMPARE(jobs.size(), before.size() + 1);
        // The text "abc" sent as the duplex value reaches the queue as sides one-sided.
        QCOMPARE(jobAttribute(jobs.last(), "sides"), QStringLiteral("one-sided"));
        delete task;
    }
};

int main(int argc, char** argv)
{
    // When the process was started to hold a lock, holdLockMain returns its exit code and no tests
    // run; a negative result means a normal test run.
    if (const int held = holdLockMain(argc, argv); held >= 0)
        return held;
    // Called before the application object exists, so everything created afterwards sees the
    // isolated environment.
    isolateEnvironment();
    QApplication app(argc, argv);
    // Fixes the logical DPI at 96 so that pixel sizes do not depend on the screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestLabelViewPrint test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_labelview_print.moc"
