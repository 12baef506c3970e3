// Printing from the real main window against the private cupsd: the print
// dialog and its progress panels, the wait for a running print of the same
// label, all records at once on the label's printer or the default one, the
// print preview of a prepared job and of the plain label, and no print while
// the program waits to quit.

#include "../print/badge_fixtures.h"
#include "../print/cups_fixtures.h"
#include "../print/print_fixtures.h"
#include "document/EtkFile.h"
#include "helpers_mainwindow.h"
#include "helpers_quick.h"
#include "language/Translation.h"
#include "print/LabelPrintTask.h"

#include <QFileInfo>
#include <QSignalSpy>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Many pages, so the print PDF runs until it is cancelled.
const QVariantMap kLongPrint{{QStringLiteral("quantity"), 10000}};

// Waits up to 60 s for a print task to end; anything that is not a LabelPrintTask, including a
// null or deleted pointer, counts as not finished.
bool waitFinished(QObject* task)
{
    auto* printTask = qobject_cast<LabelPrintTask*>(task);
    if (!printTask)
        return false;
    // The spy is attached before running() is read, so a finish arriving after that check is still
    // caught by wait().
    QSignalSpy spy(printTask, &LabelPrintTask::finished);
    // A task that has already ended returns true at once; otherwise wait() gives false if finished
    // does not arrive in time.
    return !printTask->running() || spy.wait(60000);
}

// The job lines `lpstat` lists for a queue (finished jobs included).
QStringList lpstatJobs(const QString& queue)
{
    QProcess process;
    // "-W all" lists finished jobs too, so the list only grows and a new job shows up as one more
    // line.
    process.start(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), queue});
    // If lpstat has not ended within 30 s, a single line saying so is returned instead of waiting
    // longer.
    if (!process.waitForFinished(30000))
        return {QStringLiteral("lpstat did not finish")};
    // Empty lines are dropped, so a trailing newline or an empty output adds no entry.
    return QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// Runs the real main window against a private CUPS server started once for the whole test, with
// labels and print PDFs in one temporary folder. Print tasks reach the window through its
// printTasks list, and popups are looked up by object name among the window's children.
class MainWindowPrintTest : public QObject
{
    Q_OBJECT

    CupsServer m_server;
    QTemporaryDir m_folder;
    // Counts record labels so each gets its own name and database, "datensaetze1", "datensaetze2"
    // and so on; mutable because recordLabel is const.
    mutable int m_recordLabels = 0;

    QString label(const QString& name) const
    {
        // A 100 × 60 label with one 60 × 12 rectangle at (10, 10).
        return writeLabel(m_folder.filePath(name), 100, 60, {QRectF(10, 10, 60, 12)});
    }

    // A label of two SQLite records printed to `printer`.
    QString recordLabel(const QString& printer) const
    {
        // A 100 × 60 page with one text field bound to the database column "Name", so its content
        // comes from the record being printed.
        EtkDocument document = page(100, 60);
        EtkObject field = text(QString(), 5, 5, 80, 12, -1);
        field.databaseField = QStringLiteral("Name");
        document.objects = {field};
        const QString name = QStringLiteral("datensaetze%1").arg(++m_recordLabels);
        // The SQLite table has the column "Name" and the two rows "Erster" and "Zweiter": two
        // records, so two printed pages.
        document.database = sqliteTable(m_folder, name, "Name\nErster\nZweiter\n", {QStringLiteral("Name")});
        // The printer stored in the label; an empty name means none is stored.
        document.printerName = printer;
        const QString path = m_folder.filePath(name + QStringLiteral(".etk"));
        QString error;
        // A failed save only warns and the path is returned anyway, so the failure shows up when
        // the window cannot open the file.
        if (!saveEtk(path, document, error))
            qWarning("saveEtk: %s", qPrintable(error));
        return path;
    }

    // The window with its labels open, CUPS calls going to the private server.
    bool start(MainWindow& main, const QStringList& files)
    {
        QString error;
        if (!main.start(files, error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        // CUPS calls are pointed at the private server only after the window has started; a test
        // that switches the server away must do so after this call.
        m_server.use();
        return true;
    }

    static QObject* popup(const MainWindow& main, const char* name)
    {
        // Searches the window's whole child tree by object name; null when no such popup exists.
        return main.window()->findChild<QObject*>(QLatin1String(name));
    }
    static bool shown(const MainWindow& main, const char* name)
    {
        QObject* dialog = popup(main, name);
        // A popup's visible turns true as soon as it starts opening and false once it has closed.
        return dialog && dialog->property("visible").toBool();
    }
    static bool opened(const MainWindow& main, const char* name)
    {
        QObject* dialog = popup(main, name);
        // opened turns true only when the popup has finished opening, so a wait on it also covers
        // any enter transition.
        return dialog && dialog->property("opened").toBool();
    }
    static void close(const MainWindow& main, const char* name)
    {
        // Closes the popup through its QML close() method.
        QMetaObject::invokeMethod(popup(main, name), "close");
    }
    // The preview dialog shows its image (loaded off the GUI thread).
    static bool previewShown(const MainWindow& main)
    {
        QQuickItem* image = main.item(QStringLiteral("printPreviewImage"));
        // A width above zero shows the image has also been laid out.
        return image && image->property("status").toInt() == 1 && image->width() > 0; // Image.Ready
    }
    // The window's list of print tasks whose progress it shows.
    static QVariantList tasks(const MainWindow& main) { return main.property("printTasks").toList(); }

    // Clicks an item only if it exists, is visible and is enabled, otherwise returns false, so
    // QVERIFY(clickItem(...)) checks all three too.
    static bool clickItem(MainWindow& main, const QString& name)
    {
        QQuickItem* item = main.item(name);
        if (!item || !item->isVisible() || !item->isEnabled())
            return false;
        QTest::qWait(50); // laid out before the click lands
        main.click(item);
        return true;
    }

    // One window for the functions and rows that can share it (made last,
    // dropped first).
    SharedWindow m_window;

private slots:
    void initTestCase()
    {
        // German for the expected texts; the CUPS server is started once for every function and
        // its start error is reported.
        setProgramLanguage(QStringLiteral("de"));
        QString error;
        QVERIFY2(m_server.start(error), qPrintable(error));
    }

    // "Drucken" in the dialog shows a progress panel; closing the panel
    // removes its task, and so does the dialog releasing a scan task.
    void printWithProgressPanel()
    {
        MainWindow& main = m_window.get();
        QVERIFY(start(main, {label(QStringLiteral("panel.etk"))}));
        // With a label open and nothing printing, openPrint goes straight to the print job dialog.
        QVERIFY(main.call("openPrint", false, false).toBool());
        QTRY_VERIFY(opened(main, "printJobDialog"));
        // "thermal" is the queue the records rows below also fall back to when the label's printer
        // is missing or none is stored.
        QCOMPARE(popup(main, "printJobDialog")->property("printerName").toString(), QStringLiteral("thermal"));
        QVERIFY(clickItem(main, QStringLiteral("printStart")));
        QTRY_VERIFY(!shown(main, "printJobDialog"));
        QCOMPARE(tasks(main).size(), 1);
        // A QPointer, so the task's deletion after its panel is closed shows up as null.
        QPointer<QObject> task = tasks(main).first().value<QObject*>();
        QVERIFY(waitFinished(task));
        // A failed print gives its own message as the reason.
        QVERIFY2(task->property("succeeded").toBool(), qPrintable(task->property("message").toString()));
        QQuickItem* panel = main.item(QStringLiteral("printProgress"));
        QVERIFY(panel && panel->isVisible());
        // The panel's frame in scene coordinates: 12 px in from the window's right and bottom
        // edges and 350 px wide.
        const QRectF frame = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        QCOMPARE(frame.right(), main.window()->width() - 12.0);
        QCOMPARE(frame.bottom(), main.window()->height() - 12.0);
        QCOMPARE(frame.width(), 350.0);
        // The panel names the label as its tab does.
        QCOMPARE(main.text(QStringLiteral("printProgressTitle")),
                 QStringLiteral("Drucken · ") + main.activeDocument()->property("title").toString());
        // For "panel.etk" the tab title is "panel".
        QCOMPARE(main.text(QStringLiteral("printProgressTitle")), QStringLiteral("Drucken · panel"));
        // Once the print has ended the panel's button reads "Schließen"; up to 30 s are allowed
        // for that change.
        QTRY_COMPARE_WITH_TIMEOUT(main.text(QStringLiteral("printProgressAction")), QStringLiteral("Schließen"),
                                  30000);
        saveForLooking(main.window()->grabWindow(), "mainwindow-print-panel.png");

        // Closing the panel removes the task from the list at once; the object is deleted later,
        // hence the wait for the pointer to clear.
        QVERIFY(clickItem(main, QStringLiteral("printProgressAction")));
        QCOMPARE(tasks(main).size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(task.isNull(), 30000);
        QVERIFY(!main.item(QStringLiteral("printProgress")));

        // The dialog's scan mode hands each task over and releases it after its print.
        QObject* dialog = popup(main, "printJobDialog");
        // A task started straight on the editor with no options writes "scan.pdf"; it is not in
        // the window's list until the dialog hands it over.
        QPointer<QObject> scan = main.editor()->startPrintPdf(QUrl::fromLocalFile(m_folder.filePath("scan.pdf")), {});
        QVERIFY(scan);
        // printStarted and scanTaskReleased are called as the dialog's scan mode calls them: the
        // first adds the task to the list, the second removes it and lets it be deleted.
        QMetaObject::invokeMethod(dialog, "printStarted", Q_ARG(QObject*, scan.data()));
        QCOMPARE(tasks(main).size(), 1);
        QVERIFY(waitFinished(scan));
        QMetaObject::invokeMethod(dialog, "scanTaskReleased", Q_ARG(QObject*, scan.data()));
        QCOMPARE(tasks(main).size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(scan.isNull(), 30000);
    }

    // A print asked for while the same label prints waits for it: the print
    // dialog follows when it ends, unless another label came to the front
    // or the program waits to quit; "Zurück" drops the request.
    void waitForRunningPrint()
    {
        MainWindow& main = m_window.get();
        QVERIFY(start(main, {label(QStringLiteral("erstes.etk")), label(QStringLiteral("zweites.etk"))}));
        QQuickItem* first = main.documents().at(0);
        QQuickItem* second = main.documents().at(1);
        LabelView* editor = main.editor(first);
        // Starts the 10,000-copy print PDF on the first label's editor and registers the task with
        // the window, as a print from the dialog would be.
        const auto longPrint = [&] {
            QObject* task = editor->startPrintPdf(QUrl::fromLocalFile(m_folder.filePath("lang.pdf")), kLongPrint);
            main.call("addPrintTask", QVariant::fromValue(task));
            return task;
        };

        QVERIFY(main.call("activateDocument", QVariant::fromValue(first)).toBool());
        QObject* task = longPrint();
        // Both the editor and the window now count the print as running.
        QVERIFY(editor->printing());
        QVERIFY(main.property("hasActivePrintTasks").toBool());
        QVERIFY(main.call("openPrint", false, false).toBool());
        // With the same label printing, openPrint shows the wait dialog instead of the print
        // dialog, and document commands are blocked meanwhile.
        QTRY_VERIFY(opened(main, "printWaitDialog"));
        QVERIFY(!shown(main, "printJobDialog"));
        QVERIFY(main.property("documentCommandsBlocked").toBool());
        saveForLooking(main.window()->grabWindow(), "mainwindow-print-wait.png");
        // printWaitCancel is expected to end the running print; once it has finished, the wait
        // dialog gives way to the print dialog.
        QVERIFY(clickItem(main, QStringLiteral("printWaitCancel")));
        QVERIFY(waitFinished(task));
        QTRY_VERIFY(!shown(main, "printWaitDialog"));
        QTRY_VERIFY(opened(main, "printJobDialog"));
        QVERIFY(!main.property("hasActivePrintTasks").toBool());
        close(main, "printJobDialog");
        QTRY_VERIFY(!shown(main, "printJobDialog"));

        // All records at once falls back to the wait as well.
        task = longPrint();
        QVERIFY(main.call("printRecordsDirectly").toBool());
        QTRY_VERIFY(opened(main, "printWaitDialog"));
        // Two tasks: the first one's panel was never closed, so its finished task is still listed
        // beside the new one.
        QCOMPARE(tasks(main).size(), 2);
        // The second label comes to the front before the print ends.
        QVERIFY(main.call("activateDocument", QVariant::fromValue(second)).toBool());
        // The print is cancelled from the editor, not from the wait dialog.
        editor->cancelCurrentPrint();
        QVERIFY(waitFinished(task));
        QTRY_VERIFY(!shown(main, "printWaitDialog"));
        // The pause gives a late print dialog time to appear before its absence is checked.
        QTest::qWait(200);
        QVERIFY(!shown(main, "printJobDialog"));

        QVERIFY(main.call("activateDocument", QVariant::fromValue(first)).toBool());

        task = longPrint();
        QVERIFY(main.call("openPrint", false, false).toBool());
        QTRY_VERIFY(opened(main, "printWaitDialog"));
        // "Zurück" closes the wait dialog and drops the request; the print itself runs on until it
        // is cancelled below.
        QVERIFY(clickItem(main, QStringLiteral("printWaitBack")));
        QTRY_VERIFY(!shown(main, "printWaitDialog"));
        editor->cancelCurrentPrint();
        QVERIFY(waitFinished(task));
        QTest::qWait(200);
        QVERIFY(!shown(main, "printJobDialog"));

        // Waiting to quit, the window closes when the print ends instead.
        task = longPrint();
        QVERIFY(main.call("openPrint", false, false).toBool());
        QTRY_VERIFY(opened(main, "printWaitDialog"));
        // The window is marked as waiting to quit while the wait dialog is open.
        main.window()->setProperty("quitAfterPrinting", true);
        editor->cancelCurrentPrint();
        QVERIFY(waitFinished(task));
        // When the print ends, the window closes instead of showing the print dialog.
        QTRY_VERIFY(!main.window()->isVisible());
        QVERIFY(!shown(main, "printJobDialog"));
    }

    // "Ab Seitenanfang": every record on the label's printer when it is
    // installed, else on the default queue; without any queue a message.
    void printRecordsDirectly_data()
    {
        // stored is the printer saved in the label, printers whether the server offers any queue,
        // queue the one expected to receive the job (empty when there is none).
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("printers");
        QTest::addColumn<QString>("queue");
        QTest::newRow("stored printer installed") << QStringLiteral("office") << true << QStringLiteral("office");
        QTest::newRow("stored printer missing") << QStringLiteral("gibtesnicht") << true << QStringLiteral("thermal");
        QTest::newRow("no printer stored") << QString() << true << QStringLiteral("thermal");
        QTest::newRow("no queues") << QStringLiteral("office") << false << QString();
    }
    void printRecordsDirectly()
    {
        QFETCH(QString, stored);
        QFETCH(bool, printers);
        QFETCH(QString, queue);
        // Each row gets a window of its own.
        MainWindow main;
        QVERIFY(start(main, {recordLabel(stored)}));
        // withoutPrinters comes after start, because start points CUPS back at the private server.
        if (!printers)
            withoutPrinters();
        // The guard points CUPS at the private server again when the function returns, on the
        // early return and on a failed check alike, so later rows and functions see the queues.
        const auto restore = qScopeGuard([this] { m_server.use(); });
        // The queue's job list before printing, so exactly one new job can be counted afterwards.
        const QStringList before = printers ? lpstatJobs(queue) : QStringList();

        const bool started = main.call("printRecordsDirectly").toBool();
        if (!printers) {
            // Without any queue the call fails, the same text appears as the message and as
            // operationError, and no task is made.
            QVERIFY(!started);
            QTRY_COMPARE(main.message(), QStringLiteral("Kein Drucker verfügbar."));
            QCOMPARE(main.property("operationError").toString(), QStringLiteral("Kein Drucker verfügbar."));
            QCOMPARE(tasks(main).size(), 0);
            return;
        }
        QVERIFY2(started, qPrintable(main.property("operationError").toString()));
        QCOMPARE(tasks(main).size(), 1);
        QObject* task = tasks(main).first().value<QObject*>();
        QVERIFY(waitFinished(task));
        QVERIFY2(task->property("succeeded").toBool(), qPrintable(task->property("message").toString()));
        // The new job appears in lpstat within 30 s.
        QTRY_COMPARE_WITH_TIMEOUT(lpstatJobs(queue).size(), before.size() + 1, 30000);
        // Its line starts with the queue name and a hyphen, as CUPS job ids do.
        QVERIFY(lpstatJobs(queue).last().startsWith(queue + u'-'));
        // Both records, each on a page of its own.
        QCOMPARE(task->property("message").toString(), QStringLiteral("2 Seite(n) an „%1“ übergeben.").arg(queue));
    }

    // The preview of a prepared job: its page line, the page buttons of a
    // job of several pages, the zoom steps, and the job dropped on closing.
    void previewOfPreparedJob_data()
    {
        // The quantity typed into the print dialog and the pages the preview must then count: one
        // copy gives one page, three give three.
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<int>("pages");
        QTest::newRow("one page") << QStringLiteral("1") << 1;
        QTest::newRow("three pages") << QStringLiteral("3") << 3;
    }
    void previewOfPreparedJob()
    {
        QFETCH(QString, quantity);
        QFETCH(int, pages);
        MainWindow& main = m_window.get();
        QVERIFY(start(main, {label(QStringLiteral("vorschau.etk"))}));
        QVERIFY(main.call("openPrint", false, false).toBool());
        QTRY_VERIFY(opened(main, "printJobDialog"));
        typeText(main.item(QStringLiteral("quantity")), quantity);
        QVERIFY(clickItem(main, QStringLiteral("printPreview")));
        QTRY_VERIFY(opened(main, "printPreviewDialog"));
        QObject* preview = popup(main, "printPreviewDialog");
        // The preview is titled with the label's name, "vorschau" from "vorschau.etk".
        QCOMPARE(preview->property("title").toString(), QStringLiteral("Druckvorschau – vorschau"));
        QCOMPARE(main.text(QStringLiteral("printPreviewPageText")), QStringLiteral("Seite 1 von %1").arg(pages));
        QVERIFY(main.item(QStringLiteral("printPreviewPageText"))->isVisible());
        // A prepared job's preview hides its own print button; the page buttons show only for a
        // job of more than one page.
        QVERIFY(!main.item(QStringLiteral("printPreviewPrint"))->isVisible());
        QCOMPARE(main.item(QStringLiteral("printPreviewNext"))->isVisible(), pages > 1);
        QCOMPARE(main.item(QStringLiteral("printPreviewPrevious"))->isVisible(), pages > 1);
        // The image loads off the GUI thread, so its readiness is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(previewShown(main), 30000);
        QQuickItem* image = main.item(QStringLiteral("printPreviewImage"));
        saveForLooking(main.window()->grabWindow(), pages > 1 ? "mainwindow-print-preview-3.png" : "mainwindow-print-preview-1.png");

        if (pages > 1) {
            // On page 1 Previous is disabled; two Next clicks reach page 3, where Next is
            // disabled, and Previous goes back to page 2.
            QVERIFY(!main.item(QStringLiteral("printPreviewPrevious"))->isEnabled());
            QVERIFY(clickItem(main, QStringLiteral("printPreviewNext")));
            QCOMPARE(main.text(QStringLiteral("printPreviewPageText")), QStringLiteral("Seite 2 von 3"));
            QVERIFY(clickItem(main, QStringLiteral("printPreviewNext")));
            QVERIFY(!main.item(QStringLiteral("printPreviewNext"))->isEnabled());
            QVERIFY(clickItem(main, QStringLiteral("printPreviewPrevious")));
            QCOMPARE(main.text(QStringLiteral("printPreviewPageText")), QStringLiteral("Seite 2 von 3"));
        }

        // The image width at zoom 1, fitted to the view, is the base for the zoom checks.
        const double fitted = image->width();
        // Whole page is disabled at zoom 1, where the page already fits.
        QVERIFY(!main.item(QStringLiteral("printPreviewWholePage"))->isEnabled());
        // Each Zoom In multiplies by 1.5 up to 4: 1 → 1.5 → 2.25 → 3.375, and 3.375 × 1.5 = 5.0625
        // is cut to 4.0, after which Zoom In is disabled.
        for (const double zoom : {1.5, 2.25, 3.375, 4.0}) {
            QVERIFY(clickItem(main, QStringLiteral("printPreviewZoomIn")));
            QCOMPARE(preview->property("zoom").toDouble(), zoom);
            QCOMPARE(image->width(), fitted * zoom);
        }
        QVERIFY(!main.item(QStringLiteral("printPreviewZoomIn"))->isEnabled());
        QQuickItem* viewport = main.item(QStringLiteral("printPreviewViewport"));
        // The view is scrolled 200 px so that Whole page is seen to reset the scroll position as
        // well as the zoom.
        viewport->setProperty("contentX", 200);
        QVERIFY(clickItem(main, QStringLiteral("printPreviewWholePage")));
        QCOMPARE(preview->property("zoom").toDouble(), 1.0);
        QCOMPARE(viewport->property("contentX").toDouble(), 0.0);

        // The prepared job's first page exists while the preview is open.
        QVERIFY(!main.editor()->printPreviewPage(1).isEmpty());
        QVERIFY(clickItem(main, QStringLiteral("printPreviewClose")));
        QTRY_VERIFY(!shown(main, "printPreviewDialog"));
        // Closing drops the job: no page, a page count of 0 and no image URL, while the print
        // dialog stays open.
        QVERIFY(main.editor()->printPreviewPage(1).isEmpty());
        QCOMPARE(preview->property("pageCount").toInt(), 0);
        QCOMPARE(preview->property("imageUrl").toUrl(), QUrl());
        QVERIFY(shown(main, "printJobDialog"));
    }

    // Options the view refuses: no preview, the print dialog shows the error.
    void previewRefused()
    {
        MainWindow& main = m_window.get();
        QVERIFY(start(main, {label(QStringLiteral("fehler.etk"))}));
        QVERIFY(main.call("openPrint", false, false).toBool());
        QTRY_VERIFY(opened(main, "printJobDialog"));
        // Quantity 0 is refused by the view, so no preview opens.
        main.call("previewPrint", QVariantMap{{QStringLiteral("quantity"), 0}});
        QVERIFY(!shown(main, "printPreviewDialog"));
        QVERIFY(popup(main, "printJobDialog")->property("showError").toBool());
        QVERIFY(main.item(QStringLiteral("printError"))->isVisible());
        // The print dialog shows the error text the editor reported as its status.
        QCOMPARE(main.text(QStringLiteral("printError")), main.editor()->status());
    }

    // The plain label preview offers printing and the PDF export.
    void previewOfLabel()
    {
        MainWindow& main = m_window.get();
        QVERIFY(start(main, {}));
        // Without a label there is nothing to preview, so the call returns false.
        QVERIFY(!main.call("openLabelPreview").toBool());
        QVERIFY(main.call("openEtikett", QUrl::fromLocalFile(label(QStringLiteral("etikett.etk")))).toBool());
        QVERIFY(main.call("openLabelPreview").toBool());
        QTRY_VERIFY(opened(main, "printPreviewDialog"));
        QTRY_VERIFY_WITH_TIMEOUT(previewShown(main), 30000);
        // The plain label preview has no page line and no page buttons, but offers the PDF export
        // and printing.
        QVERIFY(!main.item(QStringLiteral("printPreviewPageText"))->isVisible());
        QVERIFY(!main.item(QStringLiteral("printPreviewNext"))->isVisible());
        QVERIFY(main.item(QStringLiteral("printPreviewExport"))->isVisible());
        QCOMPARE(main.call("helpTopic").toString(), QStringLiteral("druck"));
        saveForLooking(main.window()->grabWindow(), "mainwindow-label-preview.png");
        // Printing from the preview opens the print dialog and closes the preview.
        QVERIFY(clickItem(main, QStringLiteral("printPreviewPrint")));
        QTRY_VERIFY(opened(main, "printJobDialog"));
        QTRY_VERIFY(!shown(main, "printPreviewDialog"));
        close(main, "printJobDialog");
        QTRY_VERIFY(!shown(main, "printJobDialog"));

        QVERIFY(main.call("openLabelPreview").toBool());
        QTRY_VERIFY(opened(main, "printPreviewDialog"));
        QTRY_VERIFY_WITH_TIMEOUT(previewShown(main), 30000);
        // Its export runs the label's save dialog to its end: answered here
        // with a bare name, the PDF lands beside the label.
        QSignalSpy exportRequests(main.window(), SIGNAL(pdfExportRequested()));
        {
            SaveDialogAnswer answer(QStringLiteral("vorschau"));
            QVERIFY(clickItem(main, QStringLiteral("printPreviewExport")));
            // The save dialog has been shown and answered by the time the click returns.
            QVERIFY(answer.seen);
            QCOMPARE(answer.title, tx("Etikett als PDF exportieren"));
        }
        // The window's pdfExportRequested signal fired exactly once, so the export went through
        // it.
        QCOMPARE(exportRequests.count(), 1);
        QTRY_VERIFY(!shown(main, "printPreviewDialog"));
        // The PDF is written after the dialog, beside the label as "vorschau.pdf".
        QTRY_VERIFY(QFileInfo::exists(m_folder.filePath(QStringLiteral("vorschau.pdf"))));
    }

    // Badges in the window: stepping through the records shows each one's own
    // photo on the canvas, or the label's picture with the file named in the
    // status bar. The print preview of all records names the records whose
    // photo cannot be used, and so does the notice of their print, which
    // stays until it is closed.
    void recordPictures()
    {
        BadgeLabel badge;
        QString error;
        // The badge label and its pictures go into the subfolder "ausweise"; badge holds what the
        // fixture wrote, such as the names of the missing and damaged pictures.
        QVERIFY2(writeBadgeLabel(m_folder.filePath(QStringLiteral("ausweise")), QStringLiteral("ausweise"), badge, error),
                 qPrintable(error));
        MainWindow& main = m_window.get();
        QVERIFY(start(main, {badge.label}));
        // The database is reloaded through the window's action, as from the menu, after which
        // record 1 is shown.
        QMetaObject::invokeMethod(main.action("reloadDatabase"), "trigger");
        LabelView* view = main.editor();
        QTRY_COMPARE(view->databaseRecord(), 1);
        // Record 1 shows red and record 4 blue, each its own photo; records 2 and 3 fall back to
        // the label's embedded picture and warn about their missing and damaged files.
        const QList<QColor> shownColours{kBadgeRed, kBadgeEmbedded, kBadgeEmbedded, kBadgeBlue};
        const QStringList warned{QString(), badge.missing, badge.damaged, QString()};
        for (int n = 1; n <= 4; ++n) {
            if (n > 1)
                QVERIFY(clickItem(main, QStringLiteral("nextRecord")));
            QTRY_COMPARE(view->databaseRecord(), n);
            QCOMPARE(main.text(QStringLiteral("recordText")), QStringLiteral("Datensatz %1 von 4").arg(n));
            // The status bar holds the record line and, for records 2 and 3 only, a second line
            // with the picture warning.
            QCOMPARE(main.text(QStringLiteral("statusText")),
                     QStringLiteral("Datensatz %1 von 4.").arg(n)
                         + (warned.at(n - 1).isEmpty() ? QString() : u'\n' + badgePictureWarning(warned.at(n - 1))));
            // The photo's centre goes from page units through the page transform into scene
            // coordinates, where the window grab's pixel is read.
            const QPointF centre =
                view->mapToScene(view->pageTransform().map(QPointF(kBadgePhotoX, kBadgePhotoY)));
            // The colour is compared within the fixture's tolerance, and the record number names a
            // failure.
            QTRY_VERIFY2(badgeColour(main.window()->grabWindow().pixelColor(centre.toPoint()), shownColours.at(n - 1)),
                         qPrintable(QString::number(n)));
            if (n == 2)
                saveForLooking(main.window()->grabWindow(), "mainwindow-record-picture-missing.png");
        }

        // The fixture's notes for the records whose photo cannot be used.
        const QStringList notes = badgeJobNotes(badge);
        // These options go to both the preview and the print below, so both cover the same
        // records.
        const QVariantMap allRecords{{QStringLiteral("useDatabase"), true}, {QStringLiteral("recordCount"), 0}};
        main.call("previewPrint", allRecords);
        QTRY_VERIFY(opened(main, "printPreviewDialog"));
        QQuickItem* listed = main.item(QStringLiteral("printPreviewNotes"));
        QVERIFY(listed && listed->isVisible());
        // The preview lists the notes one per line.
        QCOMPARE(main.text(QStringLiteral("printPreviewNotes")), notes.join(u'\n'));
        QTRY_VERIFY_WITH_TIMEOUT(previewShown(main), 30000);
        saveForLooking(main.window()->grabWindow(), "mainwindow-preview-picture-notes.png");
        close(main, "printPreviewDialog");
        QTRY_VERIFY(!shown(main, "printPreviewDialog"));

        // A print PDF of the same records; a null task means the view refused, and its status says
        // why.
        QPointer<QObject> task =
            view->startPrintPdf(QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("ausweise.pdf"))), allRecords);
        QVERIFY2(task, qPrintable(view->status()));
        main.call("addPrintTask", QVariant::fromValue<QObject*>(task.data()));
        QVERIFY(waitFinished(task));
        QVERIFY(task->property("succeeded").toBool());
        QVERIFY(task->property("standInPictures").toBool());
        // Four records give four pages, and the notes follow the page line in both the panel and
        // the editor's status.
        const QString message = QStringLiteral("Druck-PDF mit 4 Seite(n) gespeichert.\n") + notes.join(u'\n');
        QTRY_COMPARE(main.text(QStringLiteral("printProgressMessage")), message);
        QCOMPARE(view->status(), message);
        // Unlike a plain print's notice, it does not close itself.
        QQuickItem* panel = main.item(QStringLiteral("printProgress"));
        QVERIFY(panel);
        QObject* dismissal = panel->findChild<QObject*>(QStringLiteral("printProgressDismissal"));
        QVERIFY(dismissal);
        // The panel's dismissal timer is not running.
        QVERIFY(!dismissal->property("running").toBool());
        QVERIFY(clickItem(main, QStringLiteral("printProgressAction")));
        // Closing the notice removes the task, which is then deleted.
        QCOMPARE(tasks(main).size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(task.isNull(), 30000);
    }

    // While the program waits for its prints to quit nothing new starts.
    void noPrintWhileWaitingToQuit()
    {
        MainWindow& main = m_window.get();
        QVERIFY(start(main, {recordLabel(QStringLiteral("thermal"))}));
        // The wait to quit is set directly on the window.
        main.window()->setProperty("quitAfterPrinting", true);
        // Both ways of printing refuse while it is set.
        QVERIFY(!main.call("openPrint", false, false).toBool());
        QVERIFY(!main.call("printRecordsDirectly").toBool());
        // The pause lets a dialog that was started show up before the checks.
        QTest::qWait(100);
        QVERIFY(!shown(main, "printJobDialog"));
        QVERIFY(!shown(main, "printWaitDialog"));
        QCOMPARE(tasks(main).size(), 0);
        // Once the flag is cleared, printing opens again.
        main.window()->setProperty("quitAfterPrinting", false);
        // The record list [2] given to openPrint reaches the print dialog as its selected records.
        QVERIFY(main.call("openPrint", true, false, QVariantList{2}).toBool());
        QTRY_VERIFY(opened(main, "printJobDialog"));
        QCOMPARE(popup(main, "printJobDialog")->property("selectedRecords").toList(), QVariantList{2});
    }
};

MARVOLECT_DESKTOP_TEST_MAIN(MainWindowPrintTest)
#include "tst_mainwindow_print.moc"
