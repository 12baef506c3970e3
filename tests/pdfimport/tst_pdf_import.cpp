// A PDF page imported as a new label: names and sizes, the graphic variant's
// picture, the gray rendering's budget, every failure leaving the default
// result, and labels of ours read back as editable objects.

#include "engine/pdf_bombs.h"
#include "helpers_pdfimport.h"
#include "pdf_fixtures.h"
#include "pdfimport/PdfImport.h"
#include "pdfimport/PdfPageImages.h"
#include "pdfimport/PdfRuntime.h"
#include "testmain.h"

#include "document/EtkFile.h"
#include "document/EtkLayout.h"
#include "language/Translation.h"

#include <QBuffer>
#include <QPainter>
#include <QImageReader>

#include <atomic>
#include <ctime>
#include <mutex>
#include <thread>

using namespace marvolect;
using testing::PdfBox;
using testing::pdfDocument;
using testing::pdfWithPageCount;
using testing::writeBytes;

using testing::kPointsPerMm;

namespace {

// `count` pages of the given box, the first with `content`.
QByteArray pages(int count, const PdfBox& box = {}, const QByteArray& content = {},
                 const QByteArray& resources = {})
{
    QList<testing::PdfPage> list(count);
    for (testing::PdfPage& page : list)
        page.mediaBox = box;
    list[0].content = content;
    list[0].resources = resources;
    return pdfDocument(list);
}

PdfBox squareMm(double side)
{
    return {0, 0, side * kPointsPerMm, side * kPointsPerMm};
}

// One line of Helvetica text at the top left of an A4 page.
QByteArray textPage()
{
    return pages(1, {}, "BT /F1 12 Tf 72 760 Td (Lieferschein) Tj ET",
                 "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >>");
}

QImage pngOf(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "PNG");
    return reader.read();
}

PdfImportResult spoiled()
{
    PdfImportResult result;
    result.document = newEtkDocument();
    result.name = QStringLiteral("alt");
    result.skipped = 7;
    return result;
}

} // namespace

class TestPdfImport : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        return writeBytes(path, bytes) ? path : QString();
    }

private slots:
    void nameAndSize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSizeF>("sizeMm");
        QDir(dir.path()).mkpath(QStringLiteral("one"));
        QDir(dir.path()).mkpath(QStringLiteral("five"));
        const QString lieferschein = QStringLiteral("Lieferschein");
        QTest::newRow("one page") << file(QStringLiteral("one/Lieferschein.pdf"), pages(1)) << 0 << lieferschein
                                  << QSizeF(210, 297);
        QTest::newRow("page 3 of 5") << file(QStringLiteral("five/Lieferschein.pdf"), pages(5)) << 2
                                     << lieferschein + QStringLiteral(" - ") + tx("Seite") + QStringLiteral(" 3")
                                     << QSizeF(210, 297);
        QTest::newRow("two dots") << file(QStringLiteral("a.b.pdf"), pages(1, {0, 0, 100, 50})) << 0
                                  << QStringLiteral("a.b") << QSizeF(100 / kPointsPerMm, 50 / kPointsPerMm);
        QTest::newRow("800 mm") << file(QStringLiteral("wide.pdf"), pages(1, {0, 0, 2267.716, 72})) << 0
                                << QStringLiteral("wide") << QSizeF(800, 25.4);
    }
    void nameAndSize()
    {
        QFETCH(QString, path);
        QFETCH(int, page);
        QFETCH(QString, name);
        QFETCH(QSizeF, sizeMm);
        QVERIFY(!path.isEmpty());
        PdfImportResult result;
        QString error;
        QVERIFY2(importPdfPage(path, page, true, 36, result, error), qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(result.name, name);
        QCOMPARE(result.skipped, 0);
        const EtkDocument& label = result.document;
        QVERIFY(qAbs(label.labelWidth - sizeMm.width()) < 0.01 && qAbs(label.labelHeight - sizeMm.height()) < 0.01);
        QCOMPARE(label.pageWidth, label.labelWidth);
        QCOMPARE(label.pageHeight, label.labelHeight);
        QCOMPARE(label.spacingX, 0.0);
        QCOMPARE(label.columns * label.rows, 1);
        QVERIFY(!label.autoPageSize);
        QCOMPARE(label.objects.size(), 1);
        const EtkObject& graphic = label.objects.front();
        QCOMPARE(graphic.kind, ObjectKind::Graphic);
        QCOMPARE(graphic.label, name);
        QCOMPARE(graphic.text, name);
        QCOMPARE(QRectF(graphic.x, graphic.y, graphic.width, graphic.height),
                 QRectF(0, 0, label.labelWidth, label.labelHeight));
        QCOMPARE(QSizeF(graphic.storedWidth, graphic.storedHeight), QSizeF(label.labelWidth, label.labelHeight));
        QCOMPARE(graphic.imageScaling, 0);
        QCOMPARE(graphic.imageOptions, 4);
    }

    // A4 at 300 dpi: the PNG holds the whole page at its resolution, colours
    // in their channels.
    void graphicPicture()
    {
        const QString path = file(QStringLiteral("picture.pdf"),
                                  pages(1, {}, "0 0 0 rg 0 741.89 100 100 re f 1 0 0 rg 200 641.89 100 100 re f"));
        PdfImportResult result;
        QString error;
        QVERIFY2(importPdfPage(path, 0, true, 300, result, error), qPrintable(error));
        const QImage image = pngOf(result.document.objects.front().imageData);
        QCOMPARE(image.size(), QSize(2481, 3508));
        QCOMPARE(image.dotsPerMeterX(), 11811);
        QCOMPARE(image.dotsPerMeterY(), 11811);
        QCOMPARE(image.pixelColor(200, 200), QColor(Qt::black));
        QCOMPARE(image.pixelColor(1000, 600), QColor(Qt::red));
        QCOMPARE(image.pixelColor(2000, 3000), QColor(Qt::white));
    }

    // Too many pixels at 600 dpi, fine at 300.
    void pixelCap()
    {
        const QString path = file(QStringLiteral("large.pdf"), pages(1, squareMm(300)));
        PdfImportResult result;
        QString error;
        QVERIFY(!importPdfPage(path, 0, true, 600, result, error));
        QCOMPARE(error, tx("Das PDF-Seitenbild ist zu groß. Bitte eine niedrigere Auflösung verwenden."));
        QVERIFY2(importPdfPage(path, 0, true, 300, result, error), qPrintable(error));
        QCOMPARE(pngOf(result.document.objects.front().imageData).size(), QSize(3544, 3544));
    }

    // The scan sees at most 300 dpi (floor, not ceil) and 16 million pixels.
    void grayRendering()
    {
        const PdfFile a4(file(QStringLiteral("a4.pdf"), pages(1)));
        const GrayImage gray = renderGrayPage(a4, 0);
        QCOMPARE(QSize(gray.width, gray.height), QSize(2480, 3507));
        QCOMPARE(gray.pixels.size(), size_t(2480 * 3507));
        QCOMPARE(int(*std::min_element(gray.pixels.begin(), gray.pixels.end())), 255);
        const PdfFile large(file(QStringLiteral("800.pdf"), pages(1, squareMm(800))));
        const GrayImage capped = renderGrayPage(large, 0);
        QVERIFY(capped.width == capped.height && capped.width >= 3999 && capped.width <= 4000);
    }

    // The editable variant ignores the resolution.
    void editableText()
    {
        const QString path = file(QStringLiteral("text.pdf"), textPage());
        PdfImportResult result;
        QString error;
        QVERIFY2(importPdfPage(path, 0, false, 0, result, error), qPrintable(error));
        QCOMPARE(result.name, QStringLiteral("text"));
        QCOMPARE(result.skipped, 0);
        QCOMPARE(result.document.objects.size(), 1);
        const EtkObject& text = result.document.objects.front();
        QCOMPARE(text.kind, ObjectKind::Text);
        QCOMPARE(text.text, QStringLiteral("Lieferschein"));
        QVERIFY(qAbs(text.x - 25.4) < 0.5);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("asGraphic");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("message");
        const QString five = file(QStringLiteral("five.pdf"), pages(5));
        const QString missingPage = tx("Diese PDF-Seite ist nicht vorhanden.");
        QTest::newRow("page 6 of 5") << five << 5 << true << 300 << missingPage;
        QTest::newRow("page -1") << five << -1 << false << 300 << missingPage;
        const QString dpiRange = tx("Für den PDF-Import sind 36 bis 600 dpi zulässig.");
        QTest::newRow("35 dpi") << five << 0 << true << 35 << dpiRange;
        QTest::newRow("601 dpi") << five << 0 << true << 601 << dpiRange;
        const QString size = tx("Die PDF-Seitengröße liegt außerhalb des unterstützten Etikettenformats.");
        QTest::newRow("800.1 mm") << file(QStringLiteral("too-wide.pdf"), pages(1, {0, 0, 800.1 * kPointsPerMm, 72}))
                                  << 0 << true << 36 << size;
        QTest::newRow("0.005 mm") << file(QStringLiteral("tiny.pdf"), pages(1, squareMm(0.005))) << 0 << false << 0
                                  << size;
        QTest::newRow("empty page, editable")
            << five << 0 << false << 300
            << tx("Diese Seite enthält keine unterstützten bearbeitbaren Objekte. Wählen Sie die Grafikvariante.");
        const QByteArray locked = testing::qpdfEncrypted(pages(1), QStringLiteral("u"), QStringLiteral("o"));
        QTest::newRow("encrypted") << (locked.isEmpty() ? QString() : file(QStringLiteral("locked.pdf"), locked))
                                   << 0 << true << 300 << tx("Die PDF-Datei ist kennwortgeschützt.");
        QTest::newRow("2001 pages") << file(QStringLiteral("2001.pdf"), pdfWithPageCount(2001)) << 0 << true << 300
                                    << tx("Das PDF muss zwischen 1 und 2000 Seiten enthalten.");
        QTest::newRow("no PDF") << file(QStringLiteral("label.pdf"), "%PDF-1.7\nnothing here") << 0 << true << 300
                                << tx("Die Datei enthält kein lesbares PDF-Dokument.");
        // A damaged file of some 600 bytes naming object 1,842,278: Poppler would
        // rebuild a table of that size on every open.
        QByteArray huge = pages(1);
        huge.insert(huge.indexOf("xref\n"), "1842278 0 obj\nnull\nendobj\n");
        huge = huge.left(huge.lastIndexOf("startxref")) + "startxref\n9\n%%EOF\n";
        QTest::newRow("small file naming object 1,842,278") << file(QStringLiteral("huge.pdf"), huge) << 0 << true << 300
                                                       << tx("Die Datei enthält kein lesbares PDF-Dokument.");
        // A page tree that loops back to its root after two of the five pages it claims.
        testing::PdfBuilder looped;
        const int root = looped.pagesRoot();
        const int inner = looped.reserve();
        const QByteArray leaf = " /MediaBox [0 0 100 100] /Resources << >> >>";
        const int first = looped.add("<< /Type /Page /Parent " + testing::pdfRef(root) + leaf);
        const int second = looped.add("<< /Type /Page /Parent " + testing::pdfRef(inner) + leaf);
        looped.set(inner, "<< /Type /Pages /Parent " + testing::pdfRef(root) + " /Kids [" + testing::pdfRef(second) +
                              " " + testing::pdfRef(root) + "] /Count 4 >>");
        const QString loop = file(QStringLiteral("loop.pdf"),
                                  looped.finish("<< /Type /Pages /Kids [" + testing::pdfRef(first) + " " +
                                                testing::pdfRef(inner) + "] /Count 5 >>"));
        QTest::newRow("page 3 of a tree that loops") << loop << 2 << true << 300 << missingPage;
        // Forms nested nine deep, each painting the next ten times: refused
        // before any of it runs, as a graphic and as objects.
        const QString nested = file(QStringLiteral("nested.pdf"), testing::withNestedForms(9, 10));
        // Said as what it is, not as if the page were broken.
        const QString unloadable =
            tx("Diese PDF-Seite ist zu aufwendig für den PDF-Import (zu viele Operationen, Formulare oder Daten).");
        QTest::newRow("nested forms, graphic") << nested << 0 << true << 300 << unloadable;
        QTest::newRow("nested forms, editable") << nested << 0 << false << 300 << unloadable;
        // One path of two million rectangles: over the same budget.
        const QString rectangles = file(QStringLiteral("rectangles.pdf"),
                                        testing::onePage(QByteArray("0 0 1 1 re\n").repeated(2'000'000) + "f"));
        QTest::newRow("2 million rectangles, graphic") << rectangles << 0 << true << 300 << unloadable;
        QTest::newRow("2 million rectangles, editable") << rectangles << 0 << false << 300 << unloadable;
    }
    void failures()
    {
        QFETCH(QString, path);
        QFETCH(int, page);
        QFETCH(bool, asGraphic);
        QFETCH(int, dpi);
        QFETCH(QString, message);
        QVERIFY(!path.isEmpty());
        PdfImportResult result = spoiled();
        QString error = QStringLiteral("alt");
        QVERIFY(!importPdfPage(path, page, asGraphic, dpi, result, error));
        QCOMPARE(error, message);
        QCOMPARE(result.document, EtkDocument());
        QVERIFY(result.name.isEmpty());
        QCOMPARE(result.skipped, 0);
    }

    // A page of a million small form draws, inside the engine's limits:
    // past its budget it ends with a message saying why (the rendering and
    // the page run are stopped inside), and a cancel from another thread
    // ends it as well. Its page run alone takes more than the budget, so no
    // other way is advised: none would succeed.
    void timeBudgetAndCancel_data()
    {
        QTest::addColumn<bool>("asGraphic");
        QTest::addColumn<int>("dpi");
        QTest::newRow("editable") << false << 300;
        QTest::newRow("graphic at 600 dpi") << true << 600;
        QTest::newRow("graphic at 36 dpi") << true << 36;
    }
    void timeBudgetAndCancel()
    {
        QFETCH(bool, asGraphic);
        QFETCH(int, dpi);
        const QString path = dir.filePath(QStringLiteral("formen.pdf"));
        QVERIFY(writeBytes(path, testing::withNestedForms(6, 10)));
        PdfImportResult result;
        QString error;
        QVERIFY(!importPdfPage(path, 0, asGraphic, dpi, result, error, nullptr, std::chrono::milliseconds(500)));
        QCOMPARE(error, tx("Diese PDF-Seite ist zu aufwendig für den PDF-Import (zu viele Operationen, Formulare "
                           "oder Daten)."));
        QCOMPARE(result.document, EtkDocument());

        std::atomic_bool cancel = false;
        std::thread canceller([&cancel] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            cancel = true;
        });
        const bool ok = importPdfPage(path, 0, asGraphic, 150, result, error, &cancel, std::chrono::hours(1));
        canceller.join();
        QVERIFY(!ok);
        QCOMPARE(error, tx("Der PDF-Import wurde abgebrochen."));

        // Stopped runs leave nothing behind: a page within its time still comes in.
        QVERIFY(writeBytes(path, textPage()));
        QVERIFY2(importPdfPage(path, 0, asGraphic, 150, result, error), qPrintable(error));
    }

    // The advice for the work the budget ends in: this thread spends the
    // CPU time of each kind of work itself, on the clock the budget reads,
    // so every row lies far from the limits the advice weighs.
    void adviceForTheWorkReached_data()
    {
        QTest::addColumn<bool>("asGraphic");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QList<int>>("spent"); // ms of PdfWork 0, 1, …; the last one runs to the end
        QTest::addColumn<QString>("advice");
        const QString tooComplex =
            tx("Diese PDF-Seite ist zu aufwendig für den PDF-Import (zu viele Operationen, Formulare oder Daten).");
        const QString graphic =
            tx("Diese PDF-Seite ist zu aufwendig für den bearbeitbaren Import. Bitte die Grafikvariante verwenden.");
        const QString graphicLower = tx("Diese PDF-Seite ist zu aufwendig für den bearbeitbaren Import. Bitte die "
                                        "Grafikvariante mit einer niedrigeren Auflösung verwenden.");
        const QString lower = tx("Diese PDF-Seite ist zu aufwendig, um sie in wenigen Sekunden als Grafik zu "
                                 "übernehmen. Bitte eine niedrigere Auflösung verwenden.");
        // Work kinds: page run, objects, rendering, recognition, output.
        QTest::newRow("editable, in the page run") << false << 300 << QList<int>{0} << tooComplex;
        QTest::newRow("editable, a page run of most of the budget")
            << false << 300 << QList<int>{200, 0} << tooComplex;
        QTest::newRow("editable, reading objects") << false << 300 << QList<int>{10, 0} << graphic;
        QTest::newRow("editable, rendering") << false << 300 << QList<int>{10, 10, 0} << graphicLower;
        QTest::newRow("editable, recognition after a light rendering")
            << false << 300 << QList<int>{10, 10, 20, 0} << graphic;
        QTest::newRow("editable, recognition after a heavy rendering")
            << false << 300 << QList<int>{10, 10, 250, 0} << graphicLower;
        QTest::newRow("editable, output after a light rendering")
            << false << 300 << QList<int>{10, 10, 20, 20, 0} << graphic;
        QTest::newRow("graphic, rendering") << true << 600 << QList<int>{10, 0, 0} << lower;
        QTest::newRow("graphic, encoding") << true << 150 << QList<int>{10, 0, 50, 0, 0} << lower;
        QTest::newRow("graphic at the lowest resolution") << true << 36 << QList<int>{10, 0, 0} << tooComplex;
    }
    void adviceForTheWorkReached()
    {
        QFETCH(bool, asGraphic);
        QFETCH(int, dpi);
        QFETCH(QList<int>, spent);
        QFETCH(QString, advice);
        const auto cpu = [] {
            timespec now{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
        };
        volatile unsigned spin = 0;
        PdfStop stop(nullptr, std::chrono::milliseconds(400), asGraphic, dpi);
        for (qsizetype work = 0; work < spent.size(); ++work) {
            stop.enter(PdfWork(work));
            if (work + 1 < spent.size()) {
                const auto until = cpu() + std::chrono::milliseconds(spent[work]);
                while (cpu() < until)
                    spin = spin + 1;
            }
        }
        QVERIFY(stop.message().isEmpty());
        while (!stop.overTime())
            spin = spin + 1;
        QCOMPARE(stop.message(), advice);
    }

    // Following the advice brings the page in within the same budget: a
    // page whose barcode pictures take the editable import's time comes in
    // as a graphic, a large picture the graphic cannot render and encode at
    // 600 dpi comes in at a lower resolution. The budget is a quarter of
    // what the refused way takes, the advised way a small part of that, so
    // the import getting faster or slower keeps both outcomes.
    void adviceThatHelps_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("asGraphic");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QStringList>("advice"); // any of these
        // Ten Code 128 pictures on a page of 100 x 140 mm.
        testing::PdfBuilder sheet;
        testing::PdfPage barcodes;
        barcodes.mediaBox = {0, 0, 100 * kPointsPerMm, 140 * kPointsPerMm};
        for (int n = 0; n < 10; ++n) {
            ZintSymbol symbol = createZintSymbol();
            symbol->symbology = BARCODE_CODE128;
            const QImage picture = testing::zintImage(symbol, "Rat " + QByteArray::number(n));
            const int object = testing::addGrayImage(sheet, picture);
            barcodes.content += "q 100 0 0 40 " + testing::pdfReal(20 + (n % 2) * 140) + " " +
                                testing::pdfReal(20 + (n / 2) * 75) + " cm /Im" + QByteArray::number(object) + " Do Q\n";
            barcodes.resources += "/Im" + QByteArray::number(object) + " " + testing::pdfRef(object) + " ";
        }
        barcodes.resources = "/XObject << " + barcodes.resources + ">>";
        sheet.addPage(barcodes);
        // Where the budget ends (rendering or recognition) decides whether
        // the lower resolution is advised too (adviceForTheWorkReached).
        QTest::newRow("barcode pictures, editable")
            << sheet.finish() << false << 300
            << QStringList{tx("Diese PDF-Seite ist zu aufwendig für den bearbeitbaren Import. Bitte die "
                              "Grafikvariante verwenden."),
                           tx("Diese PDF-Seite ist zu aufwendig für den bearbeitbaren Import. Bitte die "
                              "Grafikvariante mit einer niedrigeren Auflösung verwenden.")};
        // A picture of noise over an A5 page: its PNG takes the time.
        testing::PdfBuilder large;
        QImage noise(600, 850, QImage::Format_Grayscale8);
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x)
                noise.scanLine(y)[x] = uchar((x * 7919 + y * 104729 + x * y) % 251);
        }
        const int picture = testing::addGrayImage(large, noise);
        testing::PdfPage a5;
        a5.mediaBox = {0, 0, 148 * kPointsPerMm, 210 * kPointsPerMm};
        a5.content = "q " + testing::pdfReal(148 * kPointsPerMm) + " 0 0 " + testing::pdfReal(210 * kPointsPerMm) +
                     " 0 0 cm /Im1 Do Q";
        a5.resources = "/XObject << /Im1 " + testing::pdfRef(picture) + " >>";
        large.addPage(a5);
        QTest::newRow("large picture, graphic at 600 dpi")
            << large.finish() << true << 600
            << QStringList{tx("Diese PDF-Seite ist zu aufwendig, um sie in wenigen Sekunden als Grafik zu "
                              "übernehmen. Bitte eine niedrigere Auflösung verwenden.")};
    }
    void adviceThatHelps()
    {
        QFETCH(QByteArray, page);
        QFETCH(bool, asGraphic);
        QFETCH(int, dpi);
        QFETCH(QStringList, advice);
        const QString path = file(QStringLiteral("rat.pdf"), page);
        PdfImportResult result;
        QString error;
        // What the refused way takes of this thread's CPU time without a limit.
        const auto cpu = [] {
            timespec now{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
        };
        const auto before = cpu();
        QVERIFY2(importPdfPage(path, 0, asGraphic, dpi, result, error, nullptr, std::chrono::hours(1)),
                 qPrintable(error));
        const auto budget = std::chrono::duration_cast<std::chrono::milliseconds>((cpu() - before) / 4);

        QVERIFY(!importPdfPage(path, 0, asGraphic, dpi, result, error, nullptr, budget));
        QVERIFY2(advice.contains(error), qPrintable(error));
        // The graphic at 72 dpi: a lower resolution than either refused way's.
        QVERIFY2(importPdfPage(path, 0, true, 72, result, error, nullptr, budget), qPrintable(error));
    }

    // The budget is the importing thread's own CPU time: an import that
    // waits for the engine (another import holds it) far longer than its
    // budget still comes in. A machine busy with other work slows its
    // clock, not its CPU time.
    void budgetCountsWorkNotWaiting()
    {
        const QString path = file(QStringLiteral("wartet.pdf"), textPage());
        Pdfium& engine = Pdfium::instance();
        std::unique_lock<std::mutex> held(engine.mutex);
        std::atomic_bool started = false;
        PdfImportResult result;
        QString error;
        bool ok = false;
        std::thread import([&] {
            started = true;
            ok = importPdfPage(path, 0, true, 36, result, error, nullptr, std::chrono::milliseconds(300));
        });
        QTRY_VERIFY(started);
        // The import waits for the engine while this thread holds it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        held.unlock();
        import.join();
        QVERIFY2(ok, qPrintable(error));
    }

    // The import takes over the document the page count opened, unless the
    // file changed in between.
    void countThenImport()
    {
        const QString path = dir.filePath(QStringLiteral("zwei.pdf"));
        QVERIFY(testing::writeBytes(path, pages(2)));
        QString error;
        QCOMPARE(pdfPageCount(path, error), 2);
        QVERIFY(testing::writeBytes(path, pages(3)));
        PdfImportResult result;
        QVERIFY2(importPdfPage(path, 2, true, 36, result, error), qPrintable(error));
        QCOMPARE(pdfPageCount(path, error), 3);
        QVERIFY2(importPdfPage(path, 2, true, 36, result, error), qPrintable(error));
        QVERIFY(result.name.endsWith(QStringLiteral(" 3")));
    }

    // The shipped sample printed to PDF comes back with its texts and its
    // three barcodes; only the rounded frame is counted as left out.
    void sampleRoundTrip()
    {
        EtkDocument sample;
        QString error;
        QVERIFY2(loadEtk(QStringLiteral(MARVOLECT_SOURCE_DIR "/examples/sample.etk"), sample, error), qPrintable(error));
        const QString path = dir.filePath(QStringLiteral("sample.pdf"));
        QVERIFY2(testing::writeLabelPdf(sample, path, error), qPrintable(error));
        PdfImportResult result;
        QVERIFY2(importPdfPage(path, 0, false, 300, result, error), qPrintable(error));
        // Qt's PDF writer rounds the page to whole points.
        QVERIFY2(qAbs(result.document.labelWidth - 100) < 0.36 && qAbs(result.document.labelHeight - 60) < 0.36,
                 qPrintable(QStringLiteral("%1 x %2").arg(result.document.labelWidth).arg(result.document.labelHeight)));
        // Every caption (the EAN-13's in three runs, the QR code's wrapped
        // over two lines) goes with its barcode, the QR code's white area too.
        QStringList texts;
        QMap<int, QString> barcodes;
        for (const EtkObject& object : result.document.objects) {
            QVERIFY2(object.kind == ObjectKind::Text || object.kind == ObjectKind::Barcode,
                     qPrintable(QStringLiteral("kind %1: %2").arg(int(object.kind)).arg(object.text)));
            if (object.kind == ObjectKind::Text) {
                texts << object.text;
            } else {
                barcodes.insert(object.barcodeType, object.text);
                QCOMPARE(object.barcodeDisplay, 2);
            }
        }
        texts.sort();
        QCOMPARE(texts, (QStringList{QStringLiteral("Marvolect Vyx Versand"), QStringLiteral("Nr. 0001")}));
        QCOMPARE(barcodes, (QMap<int, QString>{{21, QStringLiteral("MV-2026-0001")},
                                              {1, QStringLiteral("4006381333931")},
                                              {26, QStringLiteral("https://example.org/label/0001")}}));
        QCOMPARE(result.document.objects.size(), 5);
        QCOMPARE(result.skipped, 1);
    }

    // A Code 128 in code set C, drawn as bars, and a filled rectangle.
    void vectorBarcodeRoundTrip()
    {
        EtkDocument label = newEtkDocument();
        EtkObject code;
        code.kind = ObjectKind::Barcode;
        code.barcodeType = 21;
        code.text = QStringLiteral("12345678");
        code.barcodeDisplay = 2;
        code.barcodeTextHeightMm = 3;
        code.x = 10;
        code.y = 5;
        code.width = code.storedWidth = 50;
        code.height = code.storedHeight = 20;
        label.objects = {code, testing::blackRectangle(10, 40, 30, 10)};
        updateEtkLayout(label);
        const QString path = dir.filePath(QStringLiteral("code128.pdf"));
        QString error;
        QVERIFY2(testing::writeLabelPdf(label, path, error), qPrintable(error));
        PdfImportResult result;
        QVERIFY2(importPdfPage(path, 0, false, 300, result, error), qPrintable(error));
        QCOMPARE(result.document.objects.size(), 2);
        const EtkObject& barcode = result.document.objects[0];
        QCOMPARE(barcode.kind, ObjectKind::Barcode);
        QCOMPARE(barcode.barcodeType, 21);
        QCOMPARE(barcode.text, QStringLiteral("12345678"));
        QCOMPARE(barcode.barcodeDisplay, 2);
        QCOMPARE(result.document.objects[1].kind, ObjectKind::Shape);
        QCOMPARE(result.skipped, 0);
    }
};

MARVOLECT_TEST_MAIN(TestPdfImport)
#include "tst_pdf_import.moc"
