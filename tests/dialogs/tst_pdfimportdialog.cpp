// The PDF page choice: what `load` offers, the resolution only for the
// graphic variant, and the choice handed on by "Importieren" with the page
// as an index from 0.

#include "helpers_dialogs.h"

#include "language/Translation.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QSignalSpy>

using namespace marvolect;
using namespace marvolect::testing;

// Checks the page dialog for PDF import through a DialogHarness: each test creates
// "PdfImportDialog", calls its QML `load` with the file URL and a number, opens it, and then
// drives the named controls by mouse and keyboard. The controls in play are the page list
// "pdfImportPage", the resolution list, the graphic/objects choice, the note
// "pdfImportLaterPages", and the buttons for help, start and cancel. The tests watch
// `importRequested(QUrl, int, bool, int)` with a QSignalSpy; it carries the URL, the page index,
// true for the graphic variant, and the resolution. Help and cancel leave that spy at zero.
class TestPdfImportDialog : public QObject
{
    Q_OBJECT

    const QUrl source = QUrl::fromLocalFile(QStringLiteral("/tmp/Lieferschein.pdf"));

private slots:
    void loadOffersAtLeastOnePage()
    {
        DialogHarness harness;
        QObject* dialog = harness.create(QStringLiteral("PdfImportDialog"));
        QVERIFY(dialog);
        // Loading with 0 still gives a page count of 1, so the list never starts empty; the first
        // entry reads "1", because the text shown counts from 1 while the index counts from 0.
        DialogHarness::call(dialog, "load", {source, 0});
        QVERIFY(harness.open(dialog));
        QCOMPARE(dialog->property("pageCount").toInt(), 1);
        QCOMPARE(dialog->property("source").toUrl(), source);
        QQuickItem* pages = harness.control(QStringLiteral("pdfImportPage"));
        QVERIFY(pages);
        QCOMPARE(pages->property("count").toInt(), 1);
        QCOMPARE(pages->property("currentText").toString(), QStringLiteral("1"));
        // When nothing has been chosen, 300 is the resolution and the graphic variant is checked;
        // importPageThreeAsObjects expects the same 300 in its request.
        QCOMPARE(harness.control(QStringLiteral("pdfImportResolution"))->property("currentText").toString(),
                 QStringLiteral("300"));
        QVERIFY(harness.control(QStringLiteral("pdfImportGraphic"))->property("checked").toBool());
        // The lists are named by their labels.
        QCOMPARE(QQmlProperty(pages, QStringLiteral("Accessible.name"), qmlContext(pages)).read().toString(),
                 tx("PDF-Seite"));
    }

    // Pages the file holds beyond those offered are named with the reason,
    // and only while there are such pages.
    void laterPagesNamed()
    {
        DialogHarness harness;
        QObject* dialog = harness.create(QStringLiteral("PdfImportDialog"));
        QVERIFY(dialog);
        const QString later = tx("Ab Seite %1 kann dieses PDF nicht importiert werden: Die Seite enthält mehr als "
                                 "10.000 Anmerkungen (Kommentare, Formularfelder, Links).")
                                  .arg(2);
        // The note's text has to be set after `load` and before `open`; it shows only once the
        // dialog is open.
        DialogHarness::call(dialog, "load", {source, 1});
        dialog->setProperty("laterPages", later);
        QVERIFY(harness.open(dialog));
        QQuickItem* note = harness.control(QStringLiteral("pdfImportLaterPages"));
        QVERIFY(note);
        QVERIFY(note->isVisible());
        QCOMPARE(note->property("text").toString(), later);
        harness.saveForLooking("pdfimportdialog-later-pages.png");
        QVERIFY(harness.click(QStringLiteral("pdfImportCancel")));
        QTRY_VERIFY(!dialog->property("visible").toBool());

        // The test never clears `laterPages` itself, so loading again with 3 must be what hides
        // the note.
        DialogHarness::call(dialog, "load", {source, 3});
        QVERIFY(harness.open(dialog));
        QVERIFY(!note->isVisible());
    }

    void importPageThreeAsObjects()
    {
        DialogHarness harness;
        QObject* dialog = harness.create(QStringLiteral("PdfImportDialog"));
        QVERIFY(dialog);
        QSignalSpy requested(dialog, SIGNAL(importRequested(QUrl, int, bool, int)));
        QSignalSpy help(dialog, SIGNAL(helpRequested()));
        DialogHarness::call(dialog, "load", {source, 5});
        QVERIFY(harness.open(dialog));

        // The list opens on a click; the keys move to page 3 and take it.
        QQuickItem* pages = harness.control(QStringLiteral("pdfImportPage"));
        QVERIFY(harness.click(QStringLiteral("pdfImportPage")));
        QTRY_VERIFY(pages->property("popup").value<QObject*>()->property("opened").toBool());
        // The popup opens on the first entry at index 0, so two Down presses land on index 2,
        // which is page 3, and Return takes it.
        harness.key(Qt::Key_Down);
        harness.key(Qt::Key_Down);
        harness.key(Qt::Key_Return);
        QTRY_VERIFY(!pages->property("popup").value<QObject*>()->property("visible").toBool());
        QCOMPARE(pages->property("currentIndex").toInt(), 2);

        QQuickItem* resolution = harness.control(QStringLiteral("pdfImportResolution"));
        QVERIFY(resolution->isEnabled());
        // Choosing the object variant disables the resolution list, because only the graphic
        // variant uses a resolution.
        QVERIFY(harness.click(QStringLiteral("pdfImportObjects")));
        QVERIFY(!resolution->isEnabled());
        harness.saveForLooking("pdfimportdialog-de.png");
        // The language switches to English for the second screenshot, then goes back to German so
        // that later texts compare against the German strings.
        applyProgramLanguage(QStringLiteral("en"));
        harness.engine().retranslate();
        harness.saveForLooking("pdfimportdialog-en.png");
        applyProgramLanguage(QStringLiteral("de"));
        harness.engine().retranslate();

        // The help button only emits `helpRequested`: the dialog stays open and no import is
        // requested.
        QVERIFY(harness.click(QStringLiteral("pdfImportHelp")));
        QCOMPARE(help.size(), 1);
        QVERIFY(dialog->property("opened").toBool());
        QCOMPARE(requested.size(), 0);

        QVERIFY(harness.click(QStringLiteral("pdfImportStart")));
        QCOMPARE(requested.size(), 1);
        // Index 2, false for the object variant, and the untouched default of 300, even though the
        // disabled resolution plays no part in an object import.
        QCOMPARE(requested.first(), (QVariantList{source, 2, false, 300}));
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

    // The graphic variant carries the chosen resolution; without a chosen
    // page nothing happens.
    void graphicResolutionAndNoPage()
    {
        DialogHarness harness;
        QObject* dialog = harness.create(QStringLiteral("PdfImportDialog"));
        QVERIFY(dialog);
        QSignalSpy requested(dialog, SIGNAL(importRequested(QUrl, int, bool, int)));
        DialogHarness::call(dialog, "load", {source, 2});
        QVERIFY(harness.open(dialog));
        QQuickItem* resolution = harness.control(QStringLiteral("pdfImportResolution"));
        resolution->forceActiveFocus(Qt::TabFocusReason);
        // With focus on the list, one Down press moves from the default 300 to 600, with no popup
        // opened.
        harness.key(Qt::Key_Down);
        QCOMPARE(resolution->property("currentText").toString(), QStringLiteral("600"));

        // An index of -1 means no page is chosen; `startImport` then sends nothing and keeps the
        // dialog open.
        harness.control(QStringLiteral("pdfImportPage"))->setProperty("currentIndex", -1);
        DialogHarness::call(dialog, "startImport");
        QCOMPARE(requested.size(), 0);
        QVERIFY(dialog->property("opened").toBool());

        harness.control(QStringLiteral("pdfImportPage"))->setProperty("currentIndex", 1);
        QVERIFY(harness.click(QStringLiteral("pdfImportStart")));
        QCOMPARE(requested.size(), 1);
        // Index 1 together with true for the graphic variant carries the 600 chosen above.
        QCOMPARE(requested.first(), (QVariantList{source, 1, true, 600}));

        // "Abbrechen" closes without a request.
        QVERIFY(harness.open(dialog));
        // The spy already holds the request from the start button, so a count still at 1 shows
        // that cancel added none.
        QVERIFY(harness.click(QStringLiteral("pdfImportCancel")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(requested.size(), 1);
    }
};

MARVOLECT_TEST_MAIN(TestPdfImportDialog)
#include "tst_pdfimportdialog.moc"
