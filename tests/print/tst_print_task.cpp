// The print task on a private cupsd: results and messages, cancelling while
// records are read and while pages are printed, the write-back values,
// printer-driver output files, and the calls that must do nothing.

#include "cups_fixtures.h"
#include "language/Translation.h"
#include "link_fixtures.h"
#include "print/LabelPrintTask.h"
#include "print_fixtures.h"
#include "testmain.h"

#include <QPointer>
#include <QSignalSpy>

#include <functional>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// What run() collects from a task that finished; it stays default-built (both flags false, empty
// message and updates) when the task did not emit finished exactly once or is still running, so
// any test that checks for success or failure then fails.
struct Outcome
{
    bool succeeded = false;
    bool failed = false;
    QString message;
    // The write-back values: texts() shows each as the object's old text and the new text, e.g. a
    // counter printed three times from 0001 gives "0001→0004".
    QList<LabelPrintTask::Update> updates;
};

// The one job a queue received since `before`; 0 when it got none or more.
int newJob(const QString& queue, const QList<int>& before)
{
    // Only the count is compared: before {4, 5} and now {4, 5, 6} gives 6, but now {4, 5, 6, 7}
    // gives 0, so a stray second job cannot be taken for the task's job.
    const QList<int> now = queueJobs(queue);
    // The last id of the list is taken as the new job.
    return now.size() == before.size() + 1 ? now.last() : 0;
}

// A label with a counter at 0001 (and a fixed text and a second counter at
// 0100 when `two`); `heavy` adds a code that makes every page slow to paint.
EtkDocument counterLabel(bool two = false, bool heavy = false)
{
    EtkDocument document = gridLabel();
    // Label and page share one size, and the tests equate printed pages with labels when they
    // check counts and counter values.
    document.labelWidth = document.pageWidth = 60;
    document.labelHeight = document.pageHeight = 40;
    // The fixed text "fest" has no value to write back, so updates list only the counters.
    document.objects = {counterObject(QStringLiteral("0001")), textObject(QStringLiteral("fest"))};
    if (two)
        document.objects.append(counterObject(QStringLiteral("0100")));
    if (heavy) {
        // Quick to prepare, slow to paint: some 70 ms a page here.
        EtkObject code;
        code.kind = ObjectKind::Barcode;
        code.barcodeType = 26; // QR code
        // Two thousand characters make the symbol dense; this is what slows painting.
        code.text = QString(2000, QLatin1Char('Z'));
        // The stored and current size are both 38, inside the 60 by 40 label.
        code.width = code.storedWidth = code.height = code.storedHeight = 38;
        document.objects.append(code);
    }
    return document;
}

// Sets no printer, PDF or driver file; each test adds the target it needs.
LabelPrintRequest request(const EtkDocument& document, int quantity = 1)
{
    LabelPrintRequest request;
    request.document = document;
    request.title = QStringLiteral("Test");
    request.options.quantity = quantity;
    return request;
}

QStringList leftovers(const QString& folder)
{
    // Matches hidden entries too; the driver-file tests expect this list to be empty after success
    // and after failure alike.
    return QDir(folder).entryList({QStringLiteral(".marvolect-druck-*")}, QDir::AllEntries | QDir::Hidden);
}

} // namespace

// The test cases share one private cupsd, one temporary folder for every file they write, and a
// large SQLite table; initTestCase builds all three before any test runs.
class TestPrintTask : public QObject
{
    Q_OBJECT

    CupsServer m_server;
    QTemporaryDir m_dir;
    EtkDatabaseSettings m_largeTable; // 90,000 rows, built once

    // Starts a task, runs `onChanged` on every change, and waits for its end.
    static Outcome run(LabelPrintRequest request, const std::function<void(LabelPrintTask&)>& onChanged = {})
    {
        // The task lives on the stack, so it is destroyed when run() returns, after finished or
        // the timeout.
        LabelPrintTask task(std::move(request));
        QSignalSpy finished(&task, &LabelPrintTask::finished);
        if (onChanged)
            connect(&task, &LabelPrintTask::changed, &task, [&task, &onChanged] { onChanged(task); });
        task.start();
        // On timeout only a warning is printed; the check below then returns an empty Outcome,
        // which makes the calling test fail.
        if (!finished.wait(120000))
            qWarning("the task did not finish");
        if (finished.count() != 1 || task.running())
            return {};
        // Copied out before the task goes away at the end of this scope.
        return {task.succeeded(), task.failed(), task.message(), task.updates()};
    }

    // Cancels once `completed` reached 3 pages.
    static void cancelAfterThreePages(LabelPrintTask& task)
    {
        // The running check keeps the hook from cancelling a finished task; completed() counts
        // pages over all parts, and later changed signals may call cancel again, which
        // callsThatDoNothing shows adds nothing.
        if (task.running() && task.completed() >= 3)
            task.cancel();
    }

    static QStringList texts(const QList<LabelPrintTask::Update>& updates)
    {
        QStringList list;
        // An update for a counter at 0001 that ends at 0003 is listed as "0001→0003".
        for (const LabelPrintTask::Update& update : updates)
            list << update.object.text + QStringLiteral("→") + update.text;
        return list;
    }

private slots:
    void initTestCase()
    {
        // Every message compared below is the German text, so the program language must be set
        // before any task runs.
        applyProgramLanguage(QStringLiteral("de"));
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(m_server.start(error), qPrintable(error));
        QByteArray csv = "Nr;Name\n";
        // Semicolon-separated with a header line: "Nr;Name", then "1;Artikel 1" up to
        // "90000;Artikel 90000".
        for (int i = 1; i <= 90000; ++i)
            csv += QByteArray::number(i) + ";Artikel " + QByteArray::number(i) + '\n';
        m_largeTable = sqliteTable(m_dir, QStringLiteral("gross"), csv, {QStringLiteral("Nr"), QStringLiteral("Name")});
    }

    void describePart_data()
    {
        QTest::addColumn<LabelPrintProgress>("progress");
        QTest::addColumn<QString>("line");
        // Part 0 means the print has no parts, and the line is empty.
        QTest::newRow("no part") << LabelPrintProgress{0, 2, 1, 5, false, QStringLiteral("a.etk")} << QString();
        QTest::newRow("one part, labels") << LabelPrintProgress{1, 1, 3, 10, false, QStringLiteral("a.etk")}
                                          << QStringLiteral("Etiketten 3 von 10");
        // With the fifth field true the line counts records ("Datensätze") instead of labels.
        QTest::newRow("one part, records") << LabelPrintProgress{1, 1, 0, 12000, true, QString()}
                                           << QStringLiteral("Datensätze 0 von 12000");
        // The name "%1 b.etk" comes out unchanged, so a "%1" in a label name is not treated as a
        // placeholder.
        QTest::newRow("second of two parts") << LabelPrintProgress{2, 2, 7, 30, false, QStringLiteral("%1 b.etk")}
                                             << QStringLiteral("Teil 2/2 · %1 b.etk\nEtiketten 7 von 30");
    }

    void describePart()
    {
        QFETCH(LabelPrintProgress, progress);
        QFETCH(QString, line);
        QCOMPARE(describePrintPart(progress), line);
    }

    void printPdf()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("druck.pdf"));
        // The top label links Fehlt.etk, which is never written; the print must still succeed.
        const QString top = writeLabel(m_dir.filePath(QStringLiteral("pdf/Oben.etk")),
                                       groupLabel(QStringLiteral("Fehlt.etk=1"), counterLabel().objects));
        // The request carries the same document as the file; documentPath is what lets the linked
        // name resolve beside Oben.etk.
        LabelPrintRequest printRequest = request(groupLabel(QStringLiteral("Fehlt.etk=1"), counterLabel().objects), 3);
        printRequest.documentPath = top;
        printRequest.options.includeLinkedLabels = true;
        printRequest.pdfFile = QUrl::fromLocalFile(pdf);
        const Outcome outcome = run(printRequest);
        QVERIFY(outcome.succeeded);
        QVERIFY(!outcome.failed);
        // The open error is appended to the success line, with the link resolved to a full path in
        // the pdf folder.
        QCOMPARE(outcome.message, QStringLiteral("Druck-PDF mit 3 Seite(n) gespeichert.\n")
                                      + tx("Verknüpftes Etikett konnte nicht geöffnet werden. %1")
                                            .arg(m_dir.filePath(QStringLiteral("pdf/Fehlt.etk"))));
        // A print PDF is no print: the label keeps its counter.
        QVERIFY(outcome.updates.isEmpty());
        // pdfSummary starts with the page count: quantity 3 gives "3 × ".
        QVERIFY(pdfSummary(pdf).startsWith(QStringLiteral("3 × ")));
    }

    void counterOnPrinter()
    {
        LabelPrintRequest printRequest = request(counterLabel(true), 3);
        printRequest.printerName = QStringLiteral("thermal");
        // Taken before the run so newJob can pick out the one job this print adds.
        const QList<int> before = queueJobs(QStringLiteral("thermal"));
        const Outcome outcome = run(printRequest);
        QCOMPARE(outcome.message, QStringLiteral("3 Seite(n) an „thermal“ übergeben."));
        QVERIFY(outcome.succeeded && !outcome.failed);
        QCOMPARE(texts(outcome.updates), (QStringList{QStringLiteral("0001→0004"), QStringLiteral("0100→0103")}));
        const int job = newJob(QStringLiteral("thermal"), before);
        QVERIFY(job > 0);
        // CUPS names the first document of job 42 "spool/d00042-001": the id padded to five
        // digits.
        QVERIFY(pdfSummary(m_server.folder() + QStringLiteral("/spool/d%1-001").arg(job, 5, 10, QLatin1Char('0')))
                    .startsWith(QStringLiteral("3 × ")));
    }

    // The dialog's driver overrides reach the queue where the printer lists
    // them; others keep the driver's settings.
    void driverOverrides_data()
    {
        QTest::addColumn<QList<int>>("overrides"); // resolution, duplex, colour
        QTest::addColumn<QStringList>("options");  // Resolution, sides, print-color-mode
        // Values the office printer offers, mapped to the IPP attribute values the job then
        // carries.
        QTest::newRow("listed") << QList<int>{600, 2, 0}
                                << QStringList{"600dpi", "two-sided-long-edge", "monochrome"};
        // Values the printer does not offer are left out of the job, so each attribute reads back
        // as an empty string.
        QTest::newRow("not listed") << QList<int>{1200, 3, 1} << QStringList{"", "", ""};
        // -1 keeps the driver's own setting, and nothing is added to the job.
        QTest::newRow("kept") << QList<int>{-1, -1, -1} << QStringList{"", "", ""};
    }

    void driverOverrides()
    {
        QFETCH(QList<int>, overrides);
        QFETCH(QStringList, options);
        LabelPrintRequest printRequest = request(counterLabel());
        printRequest.printerName = QStringLiteral("office");
        printRequest.driverResolution = overrides.at(0);
        printRequest.driverDuplex = overrides.at(1);
        printRequest.driverColor = overrides.at(2);
        const QList<int> before = queueJobs(QStringLiteral("office"));
        QVERIFY(run(printRequest).succeeded);
        const int job = newJob(QStringLiteral("office"), before);
        QVERIFY(job > 0);
        QCOMPARE((QStringList{jobAttribute(job, "Resolution"), jobAttribute(job, "sides"),
                              jobAttribute(job, "print-color-mode")}),
                 options);
    }

    void cancelWhileReadingRecords()
    {
        EtkDocument document = counterLabel();
        // The field ties the label to the table, so useDatabase has 90,000 records to read.
        document.objects.append(fieldObject(QStringLiteral("Name")));
        document.database = m_largeTable;
        LabelPrintRequest printRequest = request(document);
        printRequest.options.useDatabase = true;
        printRequest.printerName = QStringLiteral("thermal");
        const QList<int> jobs = queueJobs(QStringLiteral("thermal"));

        LabelPrintTask task(printRequest);
        QSignalSpy finished(&task, &LabelPrintTask::finished);
        task.start();
        // Cancelling right after start lands while the records are still being read.
        task.cancel();
        QVERIFY(task.cancelling());
        // The task is already cancelling, and its message has switched, before any event has run.
        QCOMPARE(task.message(), QStringLiteral("Druckauftrag wird abgebrochen …"));
        QVERIFY(finished.wait(60000));
        QCOMPARE(task.message(), QStringLiteral("Druckauftrag abgebrochen."));
        QVERIFY(!task.failed());
        QVERIFY(!task.succeeded());
        QVERIFY(!task.cancelling());
        // Cancelled before any page: no write-back and no new job on the queue.
        QVERIFY(task.updates().isEmpty());
        QCOMPARE(queueJobs(QStringLiteral("thermal")), jobs);
    }

    // The write-back covers the pages the queue took over, and no more.
    void cancelAfterPages()
    {
        // The slow code with quantity 30 leaves room for the cancel after three pages to land
        // mid-print.
        LabelPrintRequest printRequest = request(counterLabel(false, true), 30);
        printRequest.printerName = QStringLiteral("thermal");
        const QList<int> before = queueJobs(QStringLiteral("thermal"));
        const Outcome outcome = run(printRequest, cancelAfterThreePages);
        QVERIFY(!outcome.failed && !outcome.succeeded);

        const int job = newJob(QStringLiteral("thermal"), before);
        QVERIFY(job > 0);
        const QString pdf = m_server.folder() + QStringLiteral("/spool/d%1-001").arg(job, 5, 10, QLatin1Char('0'));
        // The spooled PDF tells how many pages the queue took, e.g. "12 × …" gives 12.
        const int pages = pdfSummary(pdf).section(u' ', 0, 0).toInt();
        // At least 3 because the cancel waits for three completed pages, fewer than 30 because it
        // stopped the rest.
        QVERIFY2(pages >= 3 && pages < 30, qPrintable(pdfSummary(pdf)));
        QCOMPARE(outcome.message, QStringLiteral("Druckauftrag abgebrochen.\n%1 Etikett(en) wurden bereits an den "
                                                 "Drucker übergeben.\nBereits vom Drucker übernommene Seiten "
                                                 "können noch ausgegeben werden.")
                                      .arg(pages));
        // The counter advances by exactly the pages the queue took: 12 pages give "0001→0013",
        // padded to four digits.
        QCOMPARE(texts(outcome.updates),
                 QStringList{QStringLiteral("0001→%1").arg(1 + pages, 4, 10, QLatin1Char('0'))});
    }

    // A linked label refused by its queue after the top label went out:
    // the failure also says how many labels the other queue took.
    void refusedSecondPart()
    {
        const RefusingQueue office(QStringLiteral("office"));
        // An empty error() means the office queue was set up as the test needs.
        QVERIFY2(office.error().isEmpty(), qPrintable(office.error()));
        const QString folder = m_dir.filePath(QStringLiteral("abgelehnt"));
        EtkDocument linked = counterLabel();
        // The linked label names its own printer, so its part goes to office while the top label
        // goes to thermal.
        linked.printerName = QStringLiteral("office");
        writeLabel(folder + QStringLiteral("/Buero.etk"), linked);
        const EtkDocument top = groupLabel(QStringLiteral("Buero.etk=1"), counterLabel().objects);
        LabelPrintRequest printRequest = request(top, 3);
        printRequest.documentPath = writeLabel(folder + QStringLiteral("/Oben.etk"), top);
        printRequest.options.includeLinkedLabels = true;
        printRequest.printerName = QStringLiteral("thermal");
        const QList<int> before = queueJobs(QStringLiteral("thermal"));
        const Outcome outcome = run(printRequest);
        QVERIFY(outcome.failed);
        // The top part did reach thermal before the office part failed.
        QVERIFY(newJob(QStringLiteral("thermal"), before) > 0);
        // The failure reports the three top labels already handed to thermal.
        QVERIFY2(outcome.message.endsWith(QStringLiteral("\n3 Etikett(en) wurden bereits an den Drucker übergeben.")),
                 qPrintable(outcome.message));
    }

    // With two parts the running message carries the part line; after a
    // cancel the result keeps it.
    void twoPartsMessages()
    {
        const QString folder = m_dir.filePath(QStringLiteral("teile"));
        EtkDocument heavy = counterLabel(false, true);
        // The heavy label's stored print settings are replaced with default ones.
        heavy.printSettings = EtkPrintSettings();
        writeLabel(folder + QStringLiteral("/Schwer.etk"), heavy);
        // The top label prints once and links Schwer.etk thirty times, so total() is 31.
        const EtkDocument top = groupLabel(QStringLiteral("Schwer.etk=30"), counterLabel().objects);
        LabelPrintRequest printRequest = request(top);
        printRequest.documentPath = writeLabel(folder + QStringLiteral("/Oben.etk"), top);
        printRequest.options.includeLinkedLabels = true;
        printRequest.pdfFile = QUrl::fromLocalFile(folder + QStringLiteral("/teile.pdf"));
        QStringList running;
        const Outcome outcome = run(printRequest, [&running](LabelPrintTask& task) {
            // Only the first change in part 2 with three or more pages passes; once cancel() runs,
            // cancelling() keeps every later change out.
            if (!task.running() || task.cancelling() || task.part() != 2 || task.completed() < 3)
                return;
            // Each pass adds two strings, the task's message and the expected one, so a size of 2
            // means exactly one pass and the comparison below checks the running message.
            running << task.message()
                    << QStringLiteral("%1 von %2 Seiten verarbeitet\nTeil 2/2 · Schwer.etk\nEtiketten %3 von 30")
                           .arg(task.completed())
                           .arg(task.total())
                           .arg(task.partCompleted());
            QCOMPARE(task.total(), 31);
            // Cancelling from inside the changed handler must work while part 2 is being painted.
            task.cancel();
        });
        QCOMPARE(running.size(), 2);
        QCOMPARE(running.at(0), running.at(1));
        QVERIFY2(outcome.message.startsWith(QStringLiteral("Druckauftrag abgebrochen.\nTeil 2/2 · Schwer.etk\n"
                                                           "Etiketten ")),
                 qPrintable(outcome.message));
        QVERIFY(outcome.message.endsWith(QStringLiteral(" von 30")));
        // A cancelled PDF print leaves no PDF at the target.
        QVERIFY(!QFile::exists(printRequest.pdfFile.toLocalFile()));
    }

    void printerRemovedBeforeStart()
    {
        QString error;
        // Registers queue "weg" on the private server with the sample Zebra driver and a file
        // device, so the task can be built while it exists.
        QVERIFY2(runProgram({QStringLiteral("lpadmin"), QStringLiteral("-p"), QStringLiteral("weg"),
                             QStringLiteral("-E"), QStringLiteral("-v"),
                             QStringLiteral("file://") + m_server.outputPath(QStringLiteral("weg")), QStringLiteral("-m"),
                             QStringLiteral("drv:///sample.drv/zebra.ppd")},
                            error),
                 qPrintable(error));
        LabelPrintRequest printRequest = request(counterLabel());
        printRequest.printerName = QStringLiteral("weg");
        LabelPrintTask task(printRequest);
        QSignalSpy finished(&task, &LabelPrintTask::finished);
        // The queue is deleted after the task is built but before start, so the check has to
        // happen when the print runs.
        QVERIFY2(runProgram({QStringLiteral("lpadmin"), QStringLiteral("-x"), QStringLiteral("weg")}, error),
                 qPrintable(error));
        task.start();
        QVERIFY(finished.wait(60000));
        QVERIFY(task.failed());
        QCOMPARE(task.message(), QStringLiteral("Der Drucker „weg“ ist nicht verfügbar."));
        QVERIFY(task.updates().isEmpty());
    }

    void callsThatDoNothing()
    {
        LabelPrintRequest printRequest = request(counterLabel(false, true), 30);
        printRequest.pdfFile = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("nichts.pdf")));
        // Created on the heap and held by a QPointer, which turns null once the task is deleted.
        QPointer<LabelPrintTask> task = new LabelPrintTask(printRequest);
        QSignalSpy changed(task.data(), &LabelPrintTask::changed);
        QSignalSpy finished(task.data(), &LabelPrintTask::finished);
        // The message a task shows before start().
        QCOMPARE(task->message(), QStringLiteral("Druckauftrag wird vorbereitet …"));
        task->start();
        // Dismissing a running task must not delete it: the deferred deletes are flushed and the
        // pointer is still set.
        task->dismiss();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(task);
        task->cancel();
        task->cancel();
        // Across start, dismiss and both cancels one changed signal has been counted so far; the
        // second cancel adds none.
        QCOMPARE(changed.count(), 1);
        QVERIFY(finished.wait(60000));
        const QString message = task->message();
        QCOMPARE(message, QStringLiteral("Druckauftrag abgebrochen."));
        changed.clear();
        // After the end, cancel emits nothing, keeps the final message and does not set
        // cancelling().
        task->cancel();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(task->message(), message);
        QVERIFY(!task->cancelling());
        // Once the task has finished, dismiss deletes it through a deferred delete, which the
        // flush below carries out.
        task->dismiss();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!task);
    }

    // The destructor stops a running print and waits for it; nothing is emitted.
    void destroyedWhileRunning()
    {
        LabelPrintRequest printRequest = request(counterLabel(false, true), 30);
        printRequest.pdfFile = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("zerstoert.pdf")));
        auto task = std::make_unique<LabelPrintTask>(printRequest);
        QSignalSpy finished(task.get(), &LabelPrintTask::finished);
        task->start();
        // Waiting for a completed page makes the destruction land mid-print.
        QTRY_VERIFY_WITH_TIMEOUT(task->completed() >= 1, 60000);
        // Runs the destructor while the task is still printing.
        task.reset();
        // Delivers any queued signal, so a finished sent during destruction would be counted.
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
        // The half-written PDF is not left behind.
        QVERIFY(!QFile::exists(printRequest.pdfFile.toLocalFile()));
    }

    void driverFile()
    {
        const QString folder = m_dir.filePath(QStringLiteral("treiber"));
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/etikett.prn");
        LabelPrintRequest printRequest = request(counterLabel(), 2);
        printRequest.printerName = QStringLiteral("thermal");
        // With printerOutput set, the driver's output is written to this file and no job goes to
        // the queue.
        printRequest.printerOutput = QUrl::fromLocalFile(file);
        const QList<int> jobs = queueJobs(QStringLiteral("thermal"));
        const Outcome outcome = run(printRequest);
        // The message names the file instead of the queue.
        QCOMPARE(outcome.message, QStringLiteral("2 Seite(n) an „%1“ übergeben.").arg(file));
        QVERIFY(outcome.succeeded);
        QCOMPARE(texts(outcome.updates), QStringList{QStringLiteral("0001→0003")});
        QFile zpl(file);
        QVERIFY(zpl.open(QIODevice::ReadOnly));
        const QByteArray bytes = zpl.readAll();
        // The sample Zebra driver writes ZPL: a graphic download (~DG) first, then one recall
        // (^XG) for each of the two labels.
        QVERIFY2(bytes.startsWith("~DG"), bytes.left(40).constData());
        QCOMPARE(bytes.count("^XG"), 2);
        QCOMPARE(leftovers(folder), QStringList());
        // The queue got no job.
        QCOMPARE(queueJobs(QStringLiteral("thermal")), jobs);

        // An existing target stops the print before any page.
        const Outcome again = run(printRequest);
        QVERIFY(again.failed);
        QCOMPARE(again.message, QStringLiteral("Die Druckdatei muss neu sein und in einem vorhandenen Verzeichnis liegen."));
        QVERIFY(again.updates.isEmpty());
        // The existing file keeps its size, nothing is left beside it, and the queue still got no
        // job.
        QCOMPARE(QFileInfo(file).size(), bytes.size());
        QCOMPARE(leftovers(folder), QStringList());
        QCOMPARE(queueJobs(QStringLiteral("thermal")), jobs);
    }

    // No file, no write-back, and a global counter's file keeps its bytes.
    void driverFileFailures_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QString>("event"); // "cancel" after 3 pages, "appears": the target, after 1 page
        QTest::addColumn<QString>("message"); // a pattern
        // Escapes and anchors the text so the message must match it in full.
        const auto exactly = [](const QString& text) {
            return QRegularExpression::anchoredPattern(QRegularExpression::escape(text));
        };
        QTest::newRow("cancelled") << "thermal" << "cancel" << exactly(QStringLiteral("Druckauftrag abgebrochen."));
        QTest::newRow("target appears meanwhile")
            << "thermal" << "appears"
            << exactly(QStringLiteral("Die Druckertreiberdatei konnte nicht am gewählten Ziel gespeichert werden. „%1“ "
                                      "ist inzwischen vorhanden.")
                           .arg(m_dir.filePath(QStringLiteral("treiber-target appears meanwhile/etikett.prn"))));
        QTest::newRow("queue without driver")
            << "raw" << QString()
            << exactly(QStringLiteral("Für den Drucker „raw“ kann keine Druckertreiberdatei erzeugt werden."));
        // The office PPD with a filter that is not installed.
        const QString ppd = m_dir.filePath(QStringLiteral("kaputt.ppd"));
        QFile file(ppd);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(officePpd() + "*cupsFilter: \"application/vnd.cups-postscript 0 marvolect-fehlt\"\n");
        file.close();
        QString error;
        // Registers queue "kaputt" with this PPD through -P, so the driver-file step reaches the
        // missing filter.
        QVERIFY2(runProgram({QStringLiteral("lpadmin"), QStringLiteral("-p"), QStringLiteral("kaputt"),
                             QStringLiteral("-E"), QStringLiteral("-v"),
                             QStringLiteral("file://") + m_server.outputPath(QStringLiteral("kaputt")),
                             QStringLiteral("-P"), ppd},
                            error),
                 qPrintable(error));
        // Not anchored: only the cupsfilter error naming the missing filter has to appear
        // somewhere in the message.
        QTest::newRow("filter chain broken") << "kaputt" << QString() << "cupsfilter: .*marvolect-fehlt";
    }

    void driverFileFailures()
    {
        QFETCH(QString, queue);
        QFETCH(QString, event);
        QFETCH(QString, message);
        const QString folder = m_dir.filePath(QStringLiteral("treiber-") + QTest::currentDataTag());
        // The variable folder sits beside the output folder, so the emptiness check below covers
        // the output folder alone.
        const QString variables = folder + QStringLiteral("-var");
        QDir().mkpath(folder);
        QDir().mkpath(variables);
        const QString variable = variables + QStringLiteral("/Zaehler.VAR");
        QFile stored(variable);
        // 0041 is the stored value that every row in this test must leave unchanged.
        QVERIFY(stored.open(QIODevice::WriteOnly) && stored.write("0041") == 4); // no mark: never our own form
        stored.close();
        const QString target = folder + QStringLiteral("/etikett.prn");

        const bool cancel = event == QLatin1String("cancel");
        // Rows with an event use the slow code so the event can happen between pages.
        const bool slow = !event.isEmpty(); // time for the event while pages are painted
        EtkDocument document = counterLabel(false, slow);
        // The global counter named Zaehler goes with the Zaehler.VAR file in the variable folder
        // set below.
        document.objects.append(globalObject(counterObject(QStringLiteral("0001")), QStringLiteral("Zaehler")));
        // 30 labels give room to cancel after three pages, 5 to let the target appear after one,
        // and 2 are enough when the driver step fails.
        LabelPrintRequest printRequest = request(document, cancel ? 30 : slow ? 5 : 2);
        printRequest.printerName = queue;
        printRequest.printerOutput = QUrl::fromLocalFile(target);
        printRequest.options.variables.variableDirectory = variables;
        std::function<void(LabelPrintTask&)> onChanged;
        if (cancel) {
            onChanged = cancelAfterThreePages;
        } else if (event == QLatin1String("appears")) {
            onChanged = [&target](LabelPrintTask& task) {
                QFile other(target);
                // Writes "fremd" only once, on the first change after a page when the target is
                // still missing, so later changes never rewrite it.
                if (task.completed() >= 1 && !other.exists() && other.open(QIODevice::WriteOnly))
                    other.write("fremd");
            };
        }
        const Outcome outcome = run(printRequest, onChanged);
        QVERIFY2(QRegularExpression(message).match(outcome.message).hasMatch(), qPrintable(outcome.message));
        // A cancel does not count as a failure; every other row must fail.
        QCOMPARE(outcome.failed, !cancel);
        QVERIFY(outcome.updates.isEmpty());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // The global counter's file still reads 0041: a failed or cancelled print writes back
        // nothing.
        QCOMPARE(stored.readAll(), QByteArray("0041"));
        const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (event == QLatin1String("appears")) {
            // Only the file written by the hook is left at the target, with its own content.
            QCOMPARE(left, QStringList{QStringLiteral("etikett.prn")});
            QFile other(target);
            QVERIFY(other.open(QIODevice::ReadOnly));
            QCOMPARE(other.readAll(), QByteArray("fremd"));
        } else {
            // No output and no temporary file remain.
            QCOMPARE(left, QStringList());
        }
    }
};

// moc output for a Q_OBJECT class declared in this .cpp is pulled in by the include below.
MARVOLECT_TEST_MAIN(TestPrintTask)
#include "tst_print_task.moc"
