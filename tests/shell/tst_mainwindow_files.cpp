// The main window's label files: new labels with the stored "Standard"
// format, opening and importing, PDF pages, saving in place and through the
// save dialog's own window, and the exports, on real files.

#include "test_files.h"
#include "../document/etklegacy_fixtures.h"
#include "../pdfimport/helpers_pdfimport.h"
#include "../pdfimport/engine/pdf_bombs.h"
#include "../pdfimport/pdf_fixtures.h"
#include "document/EtkFile.h"
#include "helpers_mainwindow.h"
#include "helpers_quick.h"
#include "language/Translation.h"

#include <QImageReader>
#include <QLineEdit>
#include <QSettings>
#include <QThreadPool>

#include <sys/stat.h>

using namespace marvolect;
using marvolect::testing::writeBytes;
using testing::MainWindow;

namespace {

// Reads a saved label back and gives the x position of its first object, so a test checks what
// reached the disk rather than what the editor holds.
double objectX(const QString& path)
{
    EtkDocument document;
    QString error;
    // Gives -1 when the file cannot be loaded or holds no objects; the labels written here put
    // their rectangle at x = 10, so -1 cannot match an expected position such as 15.
    return loadEtk(path, document, error) && !document.objects.isEmpty() ? document.objects.first().x : -1;
}

} // namespace

// Drives one real main window through its callable functions, clicks and typed keys, against
// labels, PDFs and exports written into one temporary folder. The folder lives as long as the test
// object, so files from earlier functions and data rows are still there when the next one runs.
class MainWindowFilesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

    // Resolves a name inside the temporary folder; a name may include a subfolder, as
    // "lager/fach.etk" does.
    QString path(const QString& name) const { return folder.filePath(name); }
    // The same path as a local file URL, the form the window's open, import and PDF functions
    // take.
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }
    QString label(const QString& name, double width = 100) const
    {
        // Each label is width × 60 with a single 30 × 10 rectangle at (10, 10); the width defaults
        // to 100.
        return testing::writeLabel(path(name), width, 60, {QRectF(10, 10, 30, 10)});
    }

    // Starts the window with the given files opened; a failed start fails the test with the
    // window's own error text.
    static void start(MainWindow& main, const QStringList& files = {})
    {
        QString error;
        QVERIFY2(main.start(files, error), qPrintable(error));
    }

    // The tab title a document item exposes, read from its "title" property.
    static QString title(QQuickItem* document) { return document->property("title").toString(); }

    // One window for the functions and rows that can share it (made last,
    // dropped first).
    testing::SharedWindow m_window;

private slots:
    // German is set once, so the literal German messages and captions compared below are what the
    // window shows.
    void initTestCase() { setProgramLanguage(QStringLiteral("de")); }
    // Runs before every function and every data row: settings and the app data folder are wiped,
    // so whatever one function stores there cannot change what the next one sees.
    void init()
    {
        testing::clearSettings();
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    }

    void cancelledFormatLeavesNoLabel()
    {
        // A new label opens the page setup first, but its document already exists with its final
        // title.
        MainWindow& main = m_window.get();
        start(main);
        QVERIFY(main.call("newEtikett").toBool());
        QVERIFY(main.dialogVisible(QStringLiteral("pageSetupDialog")));
        QCOMPARE(title(main.activeDocument()), QStringLiteral("NONAME 1"));
        // Cancelling the page setup must take the unfinished label away again instead of leaving
        // an empty window.
        main.click(main.item(QStringLiteral("pageSetupCancel")));
        QTRY_VERIFY(!main.dialogVisible(QStringLiteral("pageSetupDialog")));
        QCOMPARE(main.documents().size(), 0);
        // No half-made document is left waiting for the dialog either.
        QVERIFY(main.property("newDocumentPending").value<QObject*>() == nullptr);
        // The number is not given back: the second new label is "NONAME 2" although the first one
        // was dropped.
        QVERIFY(main.call("newEtikett").toBool());
        QCOMPARE(title(main.activeDocument()), QStringLiteral("NONAME 2"));
    }

    void appliedFormatBecomesStandard()
    {
        MainWindow& main = m_window.get();
        start(main);
        QVERIFY(main.call("newEtikett").toBool());
        // Typing 44 before OK gives a value that can be traced into both the label and the stored
        // template.
        testing::typeText(main.item(QStringLiteral("labelWidthField")), QStringLiteral("44"));
        main.click(main.item(QStringLiteral("pageSetupOk")));
        QTRY_VERIFY(!main.dialogVisible(QStringLiteral("pageSetupDialog")));
        QCOMPARE(main.documents().size(), 1);
        QCOMPARE(main.editor()->pageSettings().value(QStringLiteral("labelWidth")).toDouble(), 44.0);
        // Applying the page setup also stores the format under the name "Standard".
        QVERIFY(main.editor()->formatTemplateNames().contains(QStringLiteral("Standard")));
        // Kept quietly: the status bar does not report a template save the user did not ask for.
        QCOMPARE(main.text(QStringLiteral("statusText")), QStringLiteral("Bereit"));

        // The next new label starts from it.
        QVERIFY(main.call("newEtikett").toBool());
        QCOMPARE(main.editor()->pageSettings().value(QStringLiteral("labelWidth")).toDouble(), 44.0);
        // Cancelling this second label brings the count back to one; up to 30 s are allowed for
        // its window to go.
        main.click(main.item(QStringLiteral("pageSetupCancel")));
        QTRY_COMPARE_WITH_TIMEOUT(main.documents().size(), 1, 30000);

        // The wizard leaves it alone.
        QVERIFY(main.call("newEtikettWizard").toBool());
        // The wizard takes three Next clicks: the width is typed on the page reached by the first,
        // the second reaches step 2, and the third finishes and hides it.
        QObject* wizard = main.object(QStringLiteral("newLabelWizard"));
        main.click(main.item(QStringLiteral("wizardNext")));
        testing::typeText(main.item(QStringLiteral("wizardLabelWidth")), QStringLiteral("61"));
        main.click(main.item(QStringLiteral("wizardNext")));
        QCOMPARE(wizard->property("step").toInt(), 2);
        main.click(main.item(QStringLiteral("wizardNext")));
        QTRY_VERIFY(!wizard->property("visible").toBool());
        QCOMPARE(main.documents().size(), 2);
        // The wizard's label has 61 while the stored "Standard" still reads 44, so the wizard's
        // width is not written into the template.
        QCOMPARE(main.editor()->pageSettings().value(QStringLiteral("labelWidth")).toDouble(), 61.0);
        QCOMPARE(main.editor()->loadNamedFormatTemplate(QStringLiteral("Standard")).value(QStringLiteral("labelWidth"))
                     .toDouble(),
                 44.0);
    }

    // Ctrl+O opens the program's one kind of chooser in the active label's
    // folder (never the working folder); a typed relative name and Return
    // open the label, and the next chooser starts where that one was.
    void openChooserStartsInTheLabelFolder()
    {
        // One label in the folder itself and one, 70 wide, in the subfolder "lager", so the two
        // starting folders of the chooser can be told apart.
        const QString first = label(QStringLiteral("regal.etk"));
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("lager")));
        const QString second = label(QStringLiteral("lager/fach.etk"), 70);
        MainWindow& main = m_window.get();
        start(main, {first});
        main.window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(main.window()));
        QTest::keyClick(main.window(), Qt::Key_O, Qt::ControlModifier);
        QFileDialog* chooser = nullptr;
        // The chooser is polled for because it can appear after the key event returns; the lambda
        // keeps the dialog it found in chooser.
        QVERIFY(QTest::qWaitFor([&] { return (chooser = testing::shownFileDialog()) != nullptr; }));
        // Both sides are compared as canonical paths, since the temporary folder can be reached
        // through a symbolic link and the chooser may report the resolved path.
        QCOMPARE(QDir(chooser->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
        QCOMPARE(chooser->windowTitle(), QStringLiteral("Etikett öffnen"));
        // "fileNameEdit" is the name field of Qt's widget-based file dialog, so finding it shows
        // the chooser is that dialog and not a native one.
        auto* field = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(field);
        // The relative name is resolved against the chooser's current folder, which leads it to
        // the second label in "lager".
        QTest::keyClicks(field, QStringLiteral("lager/fach.etk"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(main.documents().size(), 2);
        QCOMPARE(main.editor()->sourceUrl(), QUrl::fromLocalFile(second));

        QVERIFY(main.call("showOpenDialog").toBool());
        QVERIFY(QTest::qWaitFor([&] { return (chooser = testing::shownFileDialog()) != nullptr; }));
        // The next chooser starts in "lager", the folder of the label just opened, not in the
        // folder of the first label.
        QCOMPARE(QDir(chooser->directory()).canonicalPath(), QDir(path(QStringLiteral("lager"))).canonicalPath());
        // Escape dismisses it without opening anything, leaving the two documents as they were.
        QTest::keyClick(chooser, Qt::Key_Escape);
        QTRY_VERIFY(!testing::shownFileDialog());
        QCOMPARE(main.documents().size(), 2);
    }

    // Asking to open a file that already has a window only brings that window forward; the file is
    // not read again.
    void openFileIsActivatedNotRead()
    {
        const QString first = label(QStringLiteral("erstes.etk"), 100);
        const QString second = label(QStringLiteral("zweites.etk"), 70);
        MainWindow& main = m_window.get();
        start(main, {first, second});
        QQuickItem* shown = main.documents().first();
        // The first file is rewritten with width 50 while its window stays open.
        label(QStringLiteral("erstes.etk"), 50); // changed on disk meanwhile
        QVERIFY(main.call("openEtikett", QUrl::fromLocalFile(first)).toBool());
        QCOMPARE(main.documents().size(), 2);
        // The document holding the first file is active again and still shows width 100, not the
        // 50 now on disk.
        QCOMPARE(main.activeDocument(), shown);
        QCOMPARE(main.editor()->pageSettings().value(QStringLiteral("labelWidth")).toDouble(), 100.0);
    }

    void importOfCurrentLabelIsRefused()
    {
        const QString current = label(QStringLiteral("aktuell.etk"));
        MainWindow& main = m_window.get();
        start(main, {current});
        // A label already in the current format is not a legacy file, so importing it fails with
        // the legacy-format message instead of opening a second window.
        QVERIFY(!main.call("importEtikett", QUrl::fromLocalFile(current)).toBool());
        QCOMPARE(main.message(), QStringLiteral("Diese Datei hat kein unterstütztes Altformat."));
        QCOMPARE(main.documents().size(), 1);
    }

    void badInputLeavesNoWindow_data()
    {
        // Each row names the window function to call and the file it gets; a name with a colon is
        // passed as a URL instead of a file in the folder.
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("name");
        QTest::newRow("open text") << "openEtikett" << "text.etk";
        QTest::newRow("open FIFO") << "openEtikett" << "rohr.etk";
        QTest::newRow("open 129 MiB") << "openEtikett" << "riesig.etk";
        QTest::newRow("import text") << "importEtikett" << "text.etk";
        QTest::newRow("import FIFO") << "importEtikett" << "rohr.etk";
        QTest::newRow("import 129 MiB") << "importEtikett" << "riesig.etk";
        QTest::newRow("open web address") << "openEtikett" << "https://example.org/a.etk";
        QTest::newRow("PDF without pages") << "choosePdfPage" << "leer.pdf";
        QTest::newRow("PDF with password") << "choosePdfPage" << "passwort.pdf";
    }
    void badInputLeavesNoWindow()
    {
        QFETCH(QString, function);
        QFETCH(QString, name);
        // The text file is written again in every row and holds plain words, not a label.
        QVERIFY(writeBytes(path(QStringLiteral("text.etk")), "kein Etikett"));
        // The FIFO is made only when missing, because the folder outlives each row and mkfifo
        // fails on an existing path; it has no writer, so a blocking read of it would not return.
        if (!QFileInfo::exists(path(QStringLiteral("rohr.etk"))))
            QCOMPARE(mkfifo(QFile::encodeName(path(QStringLiteral("rohr.etk"))).constData(), 0600), 0);
        QFile big(path(QStringLiteral("riesig.etk")));
        // 129 × 1024 × 1024 = 135,266,304 bytes; resizing an empty file to that length gives the
        // size without writing the data.
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(129LL * 1024 * 1024)); // sparse
        big.close();
        // A PDF with an empty page list.
        QVERIFY(writeBytes(path(QStringLiteral("leer.pdf")), testing::pdfDocument({})));
        // qpdf encrypts a one-page PDF with user password "u" and owner password "o"; an empty
        // result means the qpdf tool could not be run, and the row fails with that reason.
        const QByteArray locked =
            testing::qpdfEncrypted(testing::pdfWithPageCount(1), QStringLiteral("u"), QStringLiteral("o"));
        QVERIFY2(!locked.isEmpty(), "qpdf is missing");
        QVERIFY(writeBytes(path(QStringLiteral("passwort.pdf")), locked));

        MainWindow& main = m_window.get();
        start(main);
        // The web address row goes in as it stands, so the function receives a remote https URL.
        const QUrl target = name.contains(u':') ? QUrl(name) : url(name);
        if (function == QLatin1String("choosePdfPage")) {
            // The pages are counted in the background; the failure follows.
            QVERIFY(main.call(qPrintable(function), target).toBool());
            // Up to 30 s are allowed for the background page count to end and report its failure.
            QTRY_VERIFY_WITH_TIMEOUT(!main.message().isEmpty(), 30000);
        } else {
            // Every other function refuses at once and returns false.
            QVERIFY(!main.call(qPrintable(function), target).toBool());
        }
        // Each row must leave a message for the user; when it does not, the window's
        // operationError is printed to explain.
        QVERIFY2(!main.message().isEmpty(), qPrintable(main.property("operationError").toString()));
        QCOMPARE(main.documents().size(), 0);
        QVERIFY(!main.dialogVisible(QStringLiteral("pdfImportDialog")));
        // No page dialog and no pending operation may stay behind after the failure.
        QCOMPARE(main.property("pendingOperation").toString(), QString());
    }

    void pdfImportNamesSkippedElements()
    {
        testing::PdfPage page;
        // A page with the text "Lieferschein" in Helvetica, plus one square annotation that the
        // object import does not take over.
        page.content = "BT /F1 12 Tf 72 760 Td (Lieferschein) Tj ET";
        page.resources =
            "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >>";
        page.annots = {"/Type /Annot /Subtype /Square /Rect [10 10 50 50]"};
        QVERIFY(writeBytes(path(QStringLiteral("Lieferschein.pdf")), testing::pdfDocument({page})));
        MainWindow& main = m_window.get();
        start(main);
        QVERIFY(main.call("choosePdfPage", url(QStringLiteral("Lieferschein.pdf"))).toBool());
        QTRY_VERIFY_WITH_TIMEOUT(main.dialogVisible(QStringLiteral("pdfImportDialog")), 30000);
        QCOMPARE(main.object(QStringLiteral("pdfImportDialog"))->property("pageCount").toInt(), 1);
        // "pdfImportObjects" chooses the import as single objects, the variant whose report of
        // skipped elements is checked below.
        main.click(main.item(QStringLiteral("pdfImportObjects")));
        main.click(main.item(QStringLiteral("pdfImportStart")));
        QTRY_COMPARE_WITH_TIMEOUT(main.documents().size(), 1, 30000);
        // The report counts one skipped element, the annotation, and points to the graphic variant
        // that shows the whole page.
        QCOMPARE(main.message(), tx("Nicht übernommene PDF-Elemente: ") + QStringLiteral("1\n")
                                     + tx("Die Grafikvariante zeigt die vollständige Seite."));
        QCOMPARE(title(main.activeDocument()), main.editor()->pdfImportName());
        // The imported label has no file behind it yet; its title is the name the import proposes.
        QVERIFY(main.editor()->sourceUrl().isEmpty());
    }

    // The import runs behind a busy sign with "Abbrechen": cancelled, it
    // leaves no label window and no error, its work ends at once (here a
    // page of a million small form draws), and the next import's
    // page dialog opens without waiting for it.
    void pdfImportCancelled()
    {
        QVERIFY(writeBytes(path(QStringLiteral("formen.pdf")), testing::withNestedForms(6, 10)));
        MainWindow& main = m_window.get();
        start(main);
        QVERIFY(main.call("choosePdfPage", url(QStringLiteral("formen.pdf"))).toBool());
        QTRY_VERIFY_WITH_TIMEOUT(main.dialogVisible(QStringLiteral("pdfImportDialog")), 30000);
        // The object import is chosen, so the page's draws have to be turned into objects one by
        // one.
        main.click(main.item(QStringLiteral("pdfImportObjects")));
        main.click(main.item(QStringLiteral("pdfImportStart")));
        // The progress dialog is already shown when the click returns, so it is checked without
        // waiting.
        QVERIFY(main.dialogVisible(QStringLiteral("pdfImportProgress")));
        QVERIFY(testing::itemAnywhere(QStringLiteral("pdfImportBusy"))->property("running").toBool());
        // A screenshot of the running import is kept for looking at by hand.
        main.saveForLooking(QStringLiteral("pdf-import-running"));
        main.click(testing::itemAnywhere(QStringLiteral("pdfImportAbort")));
        // After the abort the dialog closes, and neither a label window nor an error message is
        // left.
        QTRY_VERIFY_WITH_TIMEOUT(!main.dialogVisible(QStringLiteral("pdfImportProgress")), 30000);
        QCOMPARE(main.documents().size(), 0);
        QVERIFY(main.message().isEmpty());
        // The page needs far more than the import's budget of CPU time:
        // only the cancel ends it within this wait, however busy the machine.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        // The next import goes ahead.
        testing::PdfPage small;
        small.content = "0 0 m 100 100 l S";
        QVERIFY(writeBytes(path(QStringLiteral("kurz.pdf")), testing::pdfDocument({small})));
        QVERIFY(main.call("choosePdfPage", url(QStringLiteral("kurz.pdf"))).toBool());
        QTRY_VERIFY_WITH_TIMEOUT(main.dialogVisible(QStringLiteral("pdfImportDialog")), 30000);
        // This time Start is clicked with whatever variant the dialog preselects.
        main.click(main.item(QStringLiteral("pdfImportStart")));
        QTRY_COMPARE_WITH_TIMEOUT(main.documents().size(), 1, 30000);
        // Once the label exists, the progress dialog is gone too.
        QVERIFY(!main.dialogVisible(QStringLiteral("pdfImportProgress")));
    }

    void currentLabelSavesInPlace()
    {
        const QString file = label(QStringLiteral("vorhanden.etk"));
        MainWindow& main = m_window.get();
        start(main, {file});
        LabelView* editor = main.editor();
        QVERIFY(editor->documentVersion() >= 11);
        // Every object moves 5 units along x, so the rectangle at x = 10 ends at x = 15.
        editor->selectAll();
        QVERIFY(editor->nudgeSelected(5, 0));
        // An answer for the save dialog is kept ready; for a label that already has a file it must
        // stay unused.
        testing::SaveDialogAnswer answer{QString(), true};
        // The save goes straight to the label's own file without the dialog, clears dirty, and the
        // file reads back with x = 15.
        QVERIFY(main.call("saveEtikett", QVariant::fromValue(main.activeDocument())).toBool());
        QVERIFY(!answer.seen);
        QVERIFY(!editor->dirty());
        QCOMPARE(objectX(file), 15.0);
    }

    void importedOldLabelIsSavedUnderANewName()
    {
        // The folder gets a legacy-format label built by the test fixture.
        QVERIFY(writeBytes(path(QStringLiteral("alt.etk")), legacyfix::everyKind(10).bytes()));
        MainWindow& main = m_window.get();
        start(main);
        QVERIFY(main.call("importEtikett", url(QStringLiteral("alt.etk"))).toBool());
        QQuickItem* document = main.activeDocument();
        // An imported label is titled with the file's base name and the translated " (importiert)"
        // suffix.
        QCOMPARE(title(document), QStringLiteral("alt") + tx(" (importiert)"));
        // Asked again, the window is only activated.
        QVERIFY(main.call("importEtikett", url(QStringLiteral("alt.etk"))).toBool());
        QCOMPARE(main.documents().size(), 1);

        // The old file's name with "_Vyx" is proposed; a bare name takes ".etk".
        testing::SaveDialogAnswer answer(QStringLiteral("Kopie"));
        QVERIFY(main.call("saveEtikett", QVariant::fromValue(document)).toBool());
        QVERIFY(answer.seen);
        QCOMPARE(answer.title, tx("Etikett speichern"));
        // The proposal sits beside the old file rather than replacing it: "alt.etk" becomes
        // "alt_Vyx.etk".
        QCOMPARE(answer.proposed, path(QStringLiteral("alt_Vyx.etk")));
        // The window's save target is cleared once the save has finished, which can happen after
        // saveEtikett returns.
        QTRY_VERIFY(main.property("saveTarget").value<QObject*>() == nullptr);
        QVERIFY(QFileInfo::exists(path(QStringLiteral("Kopie.etk"))));
        QCOMPARE(title(document), QStringLiteral("Kopie"));
        // After this save the import is an ordinary label: titled "Kopie", with no legacy import
        // pending.
        QVERIFY(!main.editor()->legacyImportPending());
        // The folder of the saved file is remembered for the next label dialog.
        QCOMPARE(main.editor()->lastFolder(QStringLiteral("labels")), QUrl::fromLocalFile(folder.path()));
    }

    // A new label is proposed under its name in the folder of the last
    // label, before any in the folder the program was started in.
    void newLabelSavedUnderABareName()
    {
        // A window of its own: it remembers the folder of the last label.
        MainWindow main;
        start(main);
        QVERIFY(main.call("makeDocument", QString(), false).toBool());
        {
            // The first save is cancelled; it only shows what is proposed before any folder is
            // remembered.
            testing::SaveDialogAnswer cancelled(QString(), true);
            QVERIFY(main.call("saveEtikett", QVariant::fromValue(main.activeDocument())).toBool());
            QVERIFY(cancelled.seen);
            // With nothing remembered, the proposal is the label's title plus ".etk" in the
            // process's current working folder.
            QCOMPARE(cancelled.proposed, QDir::current().absoluteFilePath(tx("NONAME ") + QStringLiteral("1.etk")));
        }
        // The folder of "zuletzt.etk" is stored through the program-wide view, as if a label there
        // had just been used.
        qobject_cast<LabelView*>(main.object(QStringLiteral("emptyView")))
            ->rememberFolder(QStringLiteral("labels"), url(QStringLiteral("zuletzt.etk")));
        // The dialog of the second save is answered with the bare name "etiketten".
        testing::SaveDialogAnswer answer(QStringLiteral("etiketten"));
        QVERIFY(main.call("saveEtikett", QVariant::fromValue(main.activeDocument())).toBool());
        // The proposal has moved into the temporary folder, the folder just remembered.
        QCOMPARE(answer.proposed, path(tx("NONAME ") + QStringLiteral("1.etk")));
        // "etiketten" is saved as "etiketten.etk" and becomes the title; the title changes after
        // the call returns, hence the wait.
        QTRY_COMPARE(title(main.activeDocument()), QStringLiteral("etiketten"));
        QVERIFY(QFileInfo::exists(path(QStringLiteral("etiketten.etk"))));
        QVERIFY(!main.activeDocument()->property("dirty").toBool());
    }

    void savingOntoAFileShownElsewhereIsRefused()
    {
        const QString first = label(QStringLiteral("eins.etk"));
        const QString second = label(QStringLiteral("zwei.etk"));
        // The first file's bytes before the attempt, to prove afterwards that it was not touched.
        const QByteArray before = [&] {
            QFile file(first);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        MainWindow& main = m_window.get();
        start(main, {first, second});
        // The second label is told to save onto the file of the first, which is open in its own
        // window.
        QVERIFY(!main.call("saveTo", QVariant::fromValue(main.documents().at(1)), QUrl::fromLocalFile(first)).toBool());
        QCOMPARE(main.message(), QStringLiteral("Dieses Etikett ist bereits in einem anderen Fenster geöffnet."));
        QFile file(first);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Refused before writing: the file still holds exactly the bytes it had.
        QCOMPARE(file.readAll(), before);
    }

    void exportsWriteTheProposedFiles()
    {
        const QString file = label(QStringLiteral("export.etk"));
        MainWindow& main = m_window.get();
        start(main, {file});
        {
            // An empty answer accepts the proposed name, so the PDF is written as "export.pdf"
            // beside the label.
            testing::SaveDialogAnswer answer{QString()};
            QVERIFY(main.call("showPdfExportDialog").toBool());
            QCOMPARE(answer.title, tx("Etikett als PDF exportieren"));
            QCOMPARE(answer.proposed, path(QStringLiteral("export.pdf")));
        }
        // The export runs after the dialog has closed, so the file is waited for up to 30 s.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path(QStringLiteral("export.pdf"))), 30000);
        // PDF exports start in the folder the last one went to.
        LabelView* programView = qobject_cast<LabelView*>(main.object(QStringLiteral("emptyView")));
        // The PDF export's folder is remembered under its own key, "pdfExport".
        QCOMPARE(programView->lastFolder(QStringLiteral("pdfExport")), QUrl::fromLocalFile(folder.path()));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("ausgabe")));
        // Pointing that key at "ausgabe" moves the next PDF proposal there; that dialog is
        // cancelled because only the proposal matters.
        programView->rememberFolder(QStringLiteral("pdfExport"), url(QStringLiteral("ausgabe")));
        {
            testing::SaveDialogAnswer answer(QString(), true);
            QVERIFY(main.call("showPdfExportDialog").toBool());
            QCOMPARE(answer.proposed, path(QStringLiteral("ausgabe/export.pdf")));
        }

        // With an object selected only the selection becomes the graphic;
        // a bare name takes the extension of the graphic type. Graphics are
        // a kind of their own: proposed beside the label.
        main.editor()->selectAll();
        {
            // "bild" takes the graphic type's extension and becomes "bild.png"; the proposal
            // "export.png" lies beside the label, not in "ausgabe".
            testing::SaveDialogAnswer answer(QStringLiteral("bild"));
            QVERIFY(main.call("showGraphicExportDialog").toBool());
            QCOMPARE(answer.title, tx("Auswahl als Grafik exportieren"));
            QCOMPARE(answer.proposed, path(QStringLiteral("export.png")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path(QStringLiteral("bild.png"))), 30000);
        const QSize size = QImageReader(path(QStringLiteral("bild.png"))).size();
        // Only the selected 30 × 10 rectangle is drawn, so the picture is about three times as
        // wide as high; the whole 100 × 60 label would give 5 : 3 and fail the check.
        QVERIFY2(size.width() > 2 * size.height(), qPrintable(QStringLiteral("%1 × %2").arg(size.width()).arg(size.height())));
    }
};

MARVOLECT_DESKTOP_TEST_MAIN(MainWindowFilesTest)
#include "tst_mainwindow_files.moc"
