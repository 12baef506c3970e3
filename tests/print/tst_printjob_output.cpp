// Page output without a printer: print PDFs read back with pdfinfo, the
// print preview, the page turn, and the write-back after a print.

#include "language/Translation.h"
#include "print/LabelPrint.h"
#include "print_fixtures.h"
#include "render/LabelRenderer.h"
#include "sheet_fixtures.h"
#include "run_program.h"
#include "test_files.h"
#include "testmain.h"

#include <QImage>
#include <QRegularExpression>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

// Builds a label whose page is exactly one label of the given size with no spacing, holding a text
// object, so each label fills one page of width by height millimetres.
EtkDocument sizedLabel(double width, double height)
{
    EtkDocument document = newEtkDocument();
    document.labelWidth = document.pageWidth = width;
    document.labelHeight = document.pageHeight = height;
    document.spacingX = document.spacingY = 0;
    document.objects.append(textObject(QStringLiteral("A")));
    return document;
}

} // namespace

// Checks what a prepared job puts out: PDF files and their page sizes, preview images, rotation of
// the page, and what a print writes back into its document.
class TestPrintJobOutput : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        applyProgramLanguage(QStringLiteral("de"));
        // The temporary folder holds the PDFs and databases of all tests in this class.
        QVERIFY(m_dir.isValid());
    }

    void pdfPages_data()
    {
        QTest::addColumn<EtkDocument>("document");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("summary");
        // 100 by 60 mm at 72 points per inch is 283.5 by 170.1 points, read back as 283 x 170; 2
        // labels make 2 pages.
        QTest::newRow("100 x 60 label") << sizedLabel(100, 60) << 2 << QStringLiteral("2 × 283 x 170");
        EtkDocument sheet = gridLabel(3, 8);
        sheet.objects.append(textObject(QStringLiteral("A")));
        sheet.objects.append(repeatedShape());
        // 50 labels on sheets of 24 cells take 3 sheets; 340 by 454 points is about 120 by 160 mm.
        QTest::newRow("3 x 8 sheets") << sheet << 50 << QStringLiteral("3 × 340 x 454");
    }

    void pdfPages()
    {
        QFETCH(EtkDocument, document);
        QFETCH(int, quantity);
        QFETCH(QString, summary);
        LabelPrintOptions options;
        options.quantity = quantity;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        // The file is named after the data row, so that rows do not overwrite each other's PDF.
        const QString path = m_dir.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
        QList<int> handed;
        LabelPrintControl control;
        // The hand-over callback runs once for each page written, so its call count must equal the
        // job's page count.
        control.pagesHandedOver = [&](int pages) { handed.append(pages); };
        QVERIFY2(job.writePdf(path, error, control), qPrintable(error));
        QCOMPARE(pdfSummary(path), summary);
        QCOMPARE(handed.size(), job.pageCount());
    }

    // A cancel or a failure leaves an existing target as it was.
    void pdfCancelKeepsTarget()
    {
        LabelPrintOptions options;
        options.quantity = 10;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(sizedLabel(50, 30), QString(), options, error), qPrintable(error));
        const QString path = m_dir.filePath(QStringLiteral("old.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
        file.close();
        int pages = 0;
        LabelPrintControl control;
        // The progress callback records completed pages, and the cancel is asked for once 3 are
        // done; the existing file must still hold its old bytes.
        control.pageProgress = [&](int completed, int) { pages = completed; };
        control.cancelRequested = [&] { return pages >= 3; };
        QVERIFY(!job.writePdf(path, error, control));
        QCOMPARE(error, QStringLiteral("Der Druckauftrag wurde abgebrochen."));
        QCOMPARE(fileBytes(path), QByteArray("old"));

        // A job that was never prepared refuses to write and also leaves the existing file alone.
        LabelPrintJob empty;
        QVERIFY(!empty.writePdf(path, error));
        QCOMPARE(error, QStringLiteral("Der Druckauftrag ist nicht vorbereitet."));
        QCOMPARE(fileBytes(path), QByteArray("old"));
        // A target inside a folder that does not exist fails with some message.
        QVERIFY(!job.writePdf(m_dir.filePath(QStringLiteral("missing/folder.pdf")), error));
        QVERIFY(!error.isEmpty());
    }

    // A prepared label keeps its bound values only, so that a job's memory
    // does not grow with labels times objects; its artwork is built for
    // the page that paints it, and the page looks as a label prepared for
    // painting does.
    void preparedLabelsKeepValues()
    {
        const QString database = m_dir.filePath(QStringLiteral("werte.db"));
        QString error;
        QVERIFY2(writeRecordTable(database, 30, error), qPrintable(error));
        LabelPrintOptions options;
        options.useDatabase = true;
        // A record count of 0 takes every record, so 30 records give 30 one-label pages.
        options.recordCount = 0;
        LabelPrintJob job;
        QVERIFY2(job.prepare(recordLabel(database, false), QString(), options, error), qPrintable(error));
        QCOMPARE(job.pageCount(), 30);
        for (int n = 0; n < job.pageCount(); ++n) {
            const LabelRenderer& label = *job.pages().at(n).cells.first().renderer;
            // A prepared label holds no artwork, yet its text for object 0 already holds its
            // record's value.
            QVERIFY(label.artwork().isEmpty());
            QCOMPARE(label.objectText(0), recordCode(n + 1));
        }
        // Builds a fresh renderer from the prepared document of the fifth page (index 4) and
        // prepares it for printing, to paint the image the preview must match.
        LabelRenderer painted(job.pages().at(4).cells.first().renderer->preparedDocument());
        QVERIFY2(painted.prepare(error, LabelRenderer::Print), qPrintable(error));
        QImage expected(job.previewPage(5).size(), QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
            QPainter painter(&expected);
            // The factor converts millimetres to preview pixels, taking the label as 70 mm wide.
            painter.scale(expected.width() / 70.0, expected.width() / 70.0);
            painted.paintLabel(painter, QPointF(), LabelRenderer::AllObjects);
        }
        // Preview pages count from 1, so page 5 shows the label at index 4; the next page shows
        // another record and must differ.
        QCOMPARE(job.previewPage(5), expected);
        QVERIFY(job.previewPage(5) != job.previewPage(6));
    }

    void previewSizes_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QSize>("pixels");
        // Previews use 16 pixels per mm unless the longer side would pass 1600 pixels: 200 mm
        // would give 3200, so 8 pixels per mm give 1600 by 80; 50 by 30 mm gives 800 by 480.
        QTest::newRow("200 x 10: 1600 px side") << 200.0 << 10.0 << QSize(1600, 80);
        QTest::newRow("50 x 30: 16 px per mm") << 50.0 << 30.0 << QSize(800, 480);
        // 0.01 mm at 16 pixels per mm is 0.16 pixels, raised to at least one pixel.
        QTest::newRow("1 x 0.01: at least a pixel") << 1.0 << 0.01 << QSize(16, 1);
    }

    void previewSizes()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QSize, pixels);
        LabelPrintOptions options;
        options.quantity = 2;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(sizedLabel(width, height), QString(), options, error), qPrintable(error));
        QCOMPARE(job.previewPage(1).size(), pixels);
        QCOMPARE(job.previewPage(2).size(), pixels);
        // Pages outside 1 to the page count, and any page of an unprepared job, give a null image.
        QVERIFY(job.previewPage(0).isNull());
        QVERIFY(job.previewPage(3).isNull());
        QVERIFY(LabelPrintJob().previewPage(1).isNull());
    }

    // A black box in the label's top left corner lands bottom left on a
    // page turned by 90 degrees.
    void rotation_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QPoint>("black");
        QTest::addColumn<QPoint>("white");
        // The unrotated 40 by 20 mm page is 640 by 320 pixels, and the 10 by 5 mm box covers 160
        // by 80 pixels at the top left, so (32, 32) lies inside it; turned by 90 or 180 degrees,
        // the box ends bottom left or bottom right.
        QTest::newRow("0") << 0 << QSize(640, 320) << QPoint(32, 32) << QPoint(32, 288);
        QTest::newRow("90") << 90 << QSize(320, 640) << QPoint(32, 608) << QPoint(32, 32);
        QTest::newRow("180") << 180 << QSize(640, 320) << QPoint(608, 288) << QPoint(32, 32);
    }

    void rotation()
    {
        QFETCH(int, rotation);
        QFETCH(QSize, pixels);
        QFETCH(QPoint, black);
        QFETCH(QPoint, white);
        EtkDocument document = gridLabel();
        EtkObject box;
        box.kind = ObjectKind::Shape;
        // Both the current and the stored size are set, so the box keeps 10 by 5 mm whichever size
        // the renderer uses.
        box.width = box.storedWidth = 10;
        box.height = box.storedHeight = 5;
        box.filled = true;
        box.background = Qt::black;
        document.objects.append(box);
        LabelPrintOptions options;
        options.rotation = rotation;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        const QImage image = job.previewPage(1);
        QCOMPARE(image.size(), pixels);
        QCOMPARE(QColor(image.pixel(black)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(white)), QColor(Qt::white));
    }

    // What a print writes back into its label after handing over a number
    // of pages (-1 = all).
    void writeBack_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<int>("handedOver");
        QTest::addColumn<QStringList>("texts"); // counter, counter repeated on the sheet
        // Each counter starts at 0001 and advances by one per page handed over: 3 pages give 0004,
        // all 10 pages 0011, and -1 stands for all.
        QTest::newRow("nothing") << false << 0 << QStringList{"0001", "0001"};
        QTest::newRow("3 of 10 pages") << false << 3 << QStringList{"0004", "0004"};
        QTest::newRow("all pages") << false << 10 << QStringList{"0011", "0011"};
        QTest::newRow("all, -1") << false << -1 << QStringList{"0011", "0011"};
        // 8 cells a sheet: objects printed once a sheet count pages.
        QTest::newRow("3 of 10 sheets") << true << 3 << QStringList{"0004", "0025"};
        QTest::newRow("all sheets") << true << -1 << QStringList{"0011", "0081"};
    }

    void writeBack()
    {
        QFETCH(bool, sheet);
        QFETCH(int, handedOver);
        QFETCH(QStringList, texts);
        // 80 labels on 2 by 4 sheets and 10 single labels both make 10 pages.
        EtkDocument document = sheet ? gridLabel(2, 4) : gridLabel();
        document.objects.append(counterObject(QStringLiteral("0001")));
        EtkObject repeated = counterObject(QStringLiteral("0001"));
        repeated.repeatOnSheet = true;
        document.objects.append(repeated);
        LabelPrintOptions options;
        options.quantity = sheet ? 80 : 10;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        QCOMPARE(job.pageCount(), 10);
        QVERIFY(job.hasDocumentUpdates());
        EtkDocument copy = document;
        // An object added to the copy after the print does not stop the write-back from setting
        // the two counters.
        copy.objects.append(textObject(QStringLiteral("added after the print")));
        job.applyDocumentUpdates(copy, handedOver);
        QCOMPARE(QStringList({copy.objects.at(0).text, copy.objects.at(1).text}), texts);
    }

    // Database fields show the last record that reached the printer.
    void writeBackRecords()
    {
        EtkDocument document = gridLabel();
        document.objects.append(fieldObject(QStringLiteral("Name")));
        document.database =
            sqliteTable(m_dir, QStringLiteral("zwei"), "Name\nA\nB\n", {QStringLiteral("Name")});
        LabelPrintOptions options;
        options.useDatabase = true;
        options.recordCount = 0;
        options.quantity = 3;
        LabelPrintJob job;
        QString error;
        QVERIFY2(job.prepare(document, QString(), options, error), qPrintable(error));
        QCOMPARE(cellTexts(job, 0), QStringList({"A", "A", "A", "B", "B", "B"}));
        QVERIFY(job.hasDocumentUpdates());
        // Three labels of A come first, so 3 handed pages leave A, a fourth brings B, -1 means
        // every page, and 0 pages leave the field empty.
        for (const auto& [handedOver, text] : {std::pair{3, "A"}, {4, "B"}, {-1, "B"}, {0, ""}}) {
            EtkDocument copy = document;
            job.applyDocumentUpdates(copy, handedOver);
            QCOMPARE(copy.objects.first().text, QString::fromUtf8(text));
        }
        EtkDocument plain = gridLabel();
        plain.objects.append(textObject(QStringLiteral("A")));
        QVERIFY2(job.prepare(plain, QString(), LabelPrintOptions(), error), qPrintable(error));
        // A label with neither records nor counters has nothing to write back.
        QVERIFY(!job.hasDocumentUpdates());
    }
};

MARVOLECT_TEST_MAIN(TestPrintJobOutput)

#include "tst_printjob_output.moc"
