// A view exporting its label and importing a PDF page: the refusals with
// their messages, files written under any spelling of .pdf, and an import
// that installs a label without a file, saved, with no history.

#include "../pdfimport/engine/pdf_bombs.h"
#include "../pdfimport/pdf_fixtures.h"
#include "editor_fixtures.h"
#include "testmain.h"

#include "language/Translation.h"
#include "pdfimport/PdfRuntime.h"

#include <QImageReader>
#include <QSignalSpy>
#include <QThreadPool>

#include <chrono>
#include <ctime>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

QString importFailure(const QString& detail)
{
    return tx("Die PDF-Datei konnte nicht importiert werden.") + QLatin1Char('\n') + detail;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Three A4 pages, the first with one line of text.
QByteArray threePages()
{
    QList<testing::PdfPage> pages(3);
    pages[0].content = "BT /F1 12 Tf 72 760 Td (Lieferschein) Tj ET";
    pages[0].resources =
        "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >>";
    return pdfDocument(pages);
}

// Starts an import and waits for its end: whether it succeeded.
// The page count the view reports for `source`, -2 when it never answers.
int countPages(LabelView& view, const QUrl& source)
{
    QSignalSpy counted(&view, &LabelView::pdfPagesCounted);
    view.countPdfPages(source);
    if (counted.isEmpty() && !counted.wait(30000))
        return -2;
    return counted.first().at(0).toUrl() == source ? counted.first().at(1).toInt() : -2;
}

bool importAndWait(LabelView& view, const QUrl& source, int page, bool asGraphic, int dpi)
{
    QSignalSpy finished(&view, &LabelView::pdfImportFinished);
    if (!view.importPdf(source, page, asGraphic, dpi))
        return false;
    if (!view.pdfImportRunning() || !finished.wait(60000))
        return false;
    return !view.pdfImportRunning() && finished.first().first().toBool();
}

} // namespace

class TestLabelViewExport : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QUrl url(const QString& name) const { return QUrl::fromLocalFile(dir.filePath(name)); }

private slots:
    void init() { withoutPrinters(); }

    void exportPdf_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("written");
        QTest::newRow("pdf") << QStringLiteral("Etikett.pdf") << true;
        QTest::newRow("PDF in capitals") << QStringLiteral("Etikett 2.PDF") << true;
        QTest::newRow("no suffix") << QStringLiteral("Etikett") << false;
        QTest::newRow("another suffix") << QStringLiteral("Etikett.png") << false;
    }
    void exportPdf()
    {
        QFETCH(QString, name);
        QFETCH(bool, written);
        const auto view = viewWith(withObjects({text(QStringLiteral("Alpha"), 10, 10, 30, 10, -1)}));
        QCOMPARE(view->exportPdf(url(name)), written);
        QCOMPARE(QFileInfo::exists(dir.filePath(name)), written);
        QCOMPARE(view->error(), !written);
        QCOMPARE(view->status(), written ? tx("PDF gespeichert. %1").arg(name)
                                         : tx("Bitte einen lokalen Dateinamen mit der Endung .pdf wählen."));
        if (written)
            QVERIFY(PdfFile(dir.filePath(name)).pageCount() == 1);
    }

    void exportGraphic()
    {
        const auto view = viewWith(withObjects({box(ObjectKind::Shape, 10, 10, 20, 10)}));
        QCOMPARE(view->graphicsExportNameFilters(), LabelRenderer::graphicNameFilters());
        QVERIFY(!view->exportGraphic(QUrl(QStringLiteral("https://example.org/label.png")), false));
        QCOMPARE(view->status(), tx("Bitte eine lokale Grafikdatei auswählen."));
        QVERIFY(!view->exportPdf(QUrl(QStringLiteral("https://example.org/label.pdf"))));
        QVERIFY(view->exportGraphic(url(QStringLiteral("Etikett.png")), false));
        QCOMPARE(view->status(), tx("Grafik gespeichert. %1").arg(QStringLiteral("Etikett.png")));
        QVERIFY(!view->error());
        QVERIFY(!QImageReader(dir.filePath(QStringLiteral("Etikett.png"))).read().isNull());

        LabelView empty;
        QVERIFY(!empty.exportGraphic(url(QStringLiteral("leer.png")), false));
        QVERIFY(!empty.exportPdf(url(QStringLiteral("leer.pdf"))));
        QVERIFY(empty.status().isEmpty());
    }

    void pageCount()
    {
        LabelView view;
        QCOMPARE(countPages(view, QUrl(QStringLiteral("https://example.org/a.pdf"))), -1);
        QCOMPARE(view.status(), importFailure(tx("Bitte eine lokale PDF-Datei auswählen.")));
        QCOMPARE(countPages(view, url(QStringLiteral("fehlt.pdf"))), -1);
        QVERIFY(view.error());
        QVERIFY2(view.status().startsWith(importFailure(QString())), qPrintable(view.status()));
        view.setStatus(QStringLiteral("vorher"), false);
        QVERIFY(writeFile(dir.filePath(QStringLiteral("drei.pdf")), threePages()));
        QCOMPARE(countPages(view, url(QStringLiteral("drei.pdf"))), 3);
        QCOMPARE(view.status(), QStringLiteral("vorher"));
        // Pages that cannot be imported are named with the count.
        QList<testing::PdfPage> crowded(3);
        for (int i = 0; i < 10'001; ++i)
            crowded[2].annots.append("/Subtype /Square /Rect [0 0 5 5]");
        QVERIFY(writeFile(dir.filePath(QStringLiteral("voll.pdf")), pdfDocument(crowded)));
        QSignalSpy later(&view, &LabelView::pdfPagesCounted);
        QCOMPARE(countPages(view, url(QStringLiteral("voll.pdf"))), 2);
        QVERIFY2(later.first().at(2).toString().startsWith(tx("Ab Seite %1 kann dieses PDF nicht importiert werden: Die "
                                                              "Seite enthält mehr als 10.000 Anmerkungen (Kommentare, "
                                                              "Formularfelder, Links).")
                                                               .arg(3)),
                 qPrintable(later.first().at(2).toString()));
        QCOMPARE(view.status(), QStringLiteral("vorher"));
        // Asked twice at once, only the later request is answered.
        QSignalSpy counted(&view, &LabelView::pdfPagesCounted);
        view.countPdfPages(url(QStringLiteral("fehlt.pdf")));
        view.countPdfPages(url(QStringLiteral("drei.pdf")));
        QVERIFY(counted.wait(30000));
        QTest::qWait(200);
        QCOMPARE(counted.size(), 1);
        QCOMPARE(counted.first().at(1).toInt(), 3);
    }

    void importPdf()
    {
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Eingang")));
        const QString path = dir.filePath(QStringLiteral("Eingang/Lieferschein.pdf"));
        QVERIFY(writeFile(path, threePages()));
        LabelView view;
        QVERIFY(importAndWait(view, QUrl::fromLocalFile(path), 0, false, 300));
        QVERIFY(view.documentOpen());
        QCOMPARE(view.documentName(), QStringLiteral("Unbenannt.etk"));
        QVERIFY(view.sourceUrl().isEmpty());
        QVERIFY(!view.dirty());
        QVERIFY(!view.canUndo());
        QCOMPARE(view.pdfImportName(), QStringLiteral("Lieferschein - ") + tx("Seite") + QStringLiteral(" 1"));
        QCOMPARE(view.pdfImportSkipped(), 0);
        QCOMPARE(view.document().objects.size(), 1);
        QCOMPARE(view.document().objects.front().text, QStringLiteral("Lieferschein"));
        // Output files are proposed beside the PDF.
        QCOMPARE(view.suggestedOutputFile(QStringLiteral("x.pdf")),
                 QUrl::fromLocalFile(dir.filePath(QStringLiteral("Eingang/x.pdf"))));

        // A failure keeps the label shown and forgets the last import's offer.
        QVERIFY(!importAndWait(view, QUrl::fromLocalFile(path), 1, false, 300));
        QCOMPARE(view.status(),
                 importFailure(tx("Diese Seite enthält keine unterstützten bearbeitbaren Objekte. Wählen Sie die Grafikvariante.")));
        QVERIFY(view.pdfImportName().isEmpty());
        QCOMPARE(view.document().objects.size(), 1);

        view.setEditingLocked(true);
        QVERIFY(!view.importPdf(QUrl::fromLocalFile(path), 0, true, 300));
        QCOMPARE(view.status(), tx("Der Etikettenimport ist im Druckmodus gesperrt."));
    }

    // The import runs on a thread of its own: one at a time per view, and a
    // cancelled one ends at once, its result dropped when its thread ends. A
    // view closed while it runs cancels it; the program waits for the thread.
    void importRunsApart()
    {
        // Two thousand lines of text: the page takes a while.
        testing::PdfPage page;
        page.resources =
            "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >>";
        for (int i = 0; i < 2000; ++i)
            page.content += "BT /F1 4 Tf 20 " + QByteArray::number(20 + i * 0.4) + " Td (Zeile " + QByteArray::number(i) + ") Tj ET\n";
        const QString path = dir.filePath(QStringLiteral("lang.pdf"));
        QVERIFY(writeFile(path, pdfDocument({page})));

        LabelView view;
        QSignalSpy finished(&view, &LabelView::pdfImportFinished);
        QSignalSpy running(&view, &LabelView::pdfImportRunningChanged);
        QVERIFY(view.importPdf(QUrl::fromLocalFile(path), 0, true, 600));
        QVERIFY(view.pdfImportRunning());
        QVERIFY(!view.importPdf(QUrl::fromLocalFile(path), 0, true, 300));
        QCOMPARE(view.status(), tx("Für dieses Etikett läuft bereits ein PDF-Import."));
        QVERIFY(view.pdfImportRunning());
        view.cancelPdfImport();
        QVERIFY(!view.pdfImportRunning());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(running.size(), 2);
        QCOMPARE(view.status(), tx("Der PDF-Import wurde abgebrochen."));
        QVERIFY(!view.error());
        // Its thread ends unseen.
        QTest::qWait(200);
        QVERIFY(!view.documentOpen());
        QCOMPARE(finished.size(), 1);

        // The next import goes ahead while the cancelled one's thread may still run.
        QVERIFY(importAndWait(view, url(QStringLiteral("lang.pdf")), 0, true, 36));
        QVERIFY(view.documentOpen());

        auto closed = std::make_unique<LabelView>();
        QVERIFY(closed->importPdf(QUrl::fromLocalFile(path), 0, true, 600));
        closed.reset();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    }

    // A page of a million small form draws, within the engine's limits:
    // cancelled, the work ends within a second, so the PDF engine is free
    // for the next file's page count at once.
    void cancelEndsTheEngineWork_data()
    {
        QTest::addColumn<bool>("asGraphic");
        QTest::newRow("editable") << false;
        QTest::newRow("graphic") << true;
    }
    void cancelEndsTheEngineWork()
    {
        QFETCH(bool, asGraphic);
        const QString path = dir.filePath(QStringLiteral("formen.pdf"));
        QVERIFY(writeFile(path, testing::withNestedForms(6, 10)));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("drei.pdf")), threePages()));
        LabelView view;
        // CPU time of the other threads: the import's.
        const auto othersCpu = [] {
            timespec process{}, self{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process);
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &self);
            return std::chrono::seconds(process.tv_sec - self.tv_sec)
                + std::chrono::nanoseconds(process.tv_nsec - self.tv_nsec);
        };
        const auto before = othersCpu();
        QVERIFY(view.importPdf(QUrl::fromLocalFile(path), 0, asGraphic, 150));
        // Deep inside the page: its run takes far longer than the import's
        // budget (a minute of CPU time here), so only the cancel can end it
        // within the wait below, however busy the machine.
        QTRY_VERIFY_WITH_TIMEOUT(othersCpu() - before > std::chrono::milliseconds(300), 60000);
        QVERIFY(view.pdfImportRunning());
        view.cancelPdfImport();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        QCOMPARE(countPages(view, url(QStringLiteral("drei.pdf"))), 3);
    }

    // Nothing half-made reaches a fresh view.
    void failedImport_data()
    {
        QTest::addColumn<QUrl>("source");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("message");
        QTest::newRow("not local") << QUrl(QStringLiteral("https://example.org/a.pdf")) << 300
                                   << importFailure(tx("Bitte eine lokale PDF-Datei auswählen."));
        QTest::newRow("35 dpi") << url(QStringLiteral("drei.pdf")) << 35
                                << importFailure(tx("Für den PDF-Import sind 36 bis 600 dpi zulässig."));
    }
    void failedImport()
    {
        QFETCH(QUrl, source);
        QFETCH(int, dpi);
        QFETCH(QString, message);
        QVERIFY(writeFile(dir.filePath(QStringLiteral("drei.pdf")), threePages()));
        LabelView view;
        QVERIFY(!importAndWait(view, source, 0, true, dpi));
        QVERIFY(!view.documentOpen());
        QVERIFY(view.error());
        QCOMPARE(view.status(), message);
        QVERIFY(view.pdfImportName().isEmpty());
        QCOMPARE(view.pdfImportSkipped(), 0);
    }
};

MARVOLECT_TEST_MAIN(TestLabelViewExport)
#include "tst_labelview_export.moc"
