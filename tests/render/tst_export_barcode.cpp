// Barcodes in an exported PDF: the page rasterised at 300 dpi by pdftoppm
// reads back to the barcode's data with ZXing.

#include "barcode_fixtures.h"
#include "testmain.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace marvolect;
using namespace marvolect::testing;
using ZXing::BarcodeFormat;


// Rows share one temporary directory for the object's lifetime, and each row overwrites
// barcode.pdf and barcode.png in it, so rows must run one after another.
class ExportBarcodeTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Each row gives the barcode type code, its data, its size, the display mode, the page
    // rotation, the ZXing formats the reader may accept, and the text it must read back. The
    // expected text differs from the data only for EAN-13 and UPC-A, where the check digit is
    // appended: "400638133393" reads back as "4006381333931".
    void pdfBarcodesDecode_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("display");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<ZXing::BarcodeFormats>("format");
        QTest::addColumn<QString>("expected");
        using F = BarcodeFormat;
        // The single format is wrapped in BarcodeFormats because QFETCH needs exactly the type
        // declared by addColumn.
        auto row = [](const char* name, int type, const QString& text, double w, double h, int display,
                      int rotation, F format, const QString& expected) {
            QTest::newRow(name) << type << text << w << h << display << rotation << ZXing::BarcodeFormats(format)
                                << expected;
        };
        row("EAN-13 with caption", 1, "400638133393", 40, 20, 2, 0, F::EAN13, "4006381333931");
        row("EAN-13 page turned 180", 1, "400638133393", 40, 20, 0, 180, F::EAN13, "4006381333931");
        row("UPC-A", 3, "01234567890", 40, 20, 2, 0, F::UPCA, "012345678905");
        row("Code 39", 6, "ABC-123", 50, 15, 0, 0, F::Code39, "ABC-123");
        row("ITF", 8, "12345678", 40, 15, 2, 0, F::ITF, "12345678");
        row("GS1-128", 17, "(01)04006381333931(10)ABC", 60, 15, 2, 0, F::Code128, "(01)04006381333931(10)ABC");
        row("Code 128", 21, "Label 128 \\ ok", 60, 15, 1, 0, F::Code128, "Label 128 \\ ok");
        row("Data Matrix", 25, "Grüße aus Köln", 20, 20, 0, 0, F::DataMatrix, "Grüße aus Köln");
        row("QR page turned 90", 26, "https://example.com/€", 25, 25, 0, 90, F::QRCode, "https://example.com/€");
        row("PDF417", 28, "PDF417 Etikett", 60, 20, 0, 0, F::PDF417, "PDF417 Etikett");
        row("Aztec", 30, "Aztec Ähre", 20, 20, 0, 0, F::Aztec, "Aztec Ähre");
    }
    void pdfBarcodesDecode()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, display);
        QFETCH(int, rotation);
        QFETCH(ZXing::BarcodeFormats, format);
        QFETCH(QString, expected);

        EtkObject object = barcodeObject(type, text, width, height, display);
        // The object sits 5 in from the top left corner, and the page adds 10 to each side,
        // leaving a margin of 5 all round.
        object.x = object.y = 5;
        EtkDocument document = newEtkDocument();
        document.pageWidth = document.labelWidth = width + 10;
        document.pageHeight = document.labelHeight = height + 10;
        document.rotation = rotation;
        document.objects = {object};
        LabelRenderer renderer(document);
        QString error;
        // writePdf needs a successful prepare first; on failure the renderer's error text is the
        // test message.
        QVERIFY2(renderer.prepare(error, LabelRenderer::Print), qPrintable(error));
        const QString pdf = m_dir.filePath(QStringLiteral("barcode.pdf"));
        QVERIFY2(renderer.writePdf(pdf, error), qPrintable(error));

        const QString prefix = m_dir.filePath(QStringLiteral("barcode"));
        QProcess process;
        // The -singlefile flag makes pdftoppm write prefix.png with no page-number suffix, which
        // is the path read back below.
        process.start(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"), QStringLiteral("-png"),
                       QStringLiteral("-singlefile"), pdf, prefix});
        // If pdftoppm cannot be started or runs longer than 60 s, waitForFinished returns false
        // and the row fails here.
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QImage page = QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(!page.isNull());
        // The page keeps the label's size at 300 dpi (to Qt's whole points).
        const QSizeF sizeMm = renderer.sizeMm();
        // If sizeMm is 60 × 25 mm, the page should be 708.7 × 295.3 px; the 3 px slack absorbs
        // rounding to whole points.
        QVERIFY(std::abs(page.width() - sizeMm.width() * 300 / 25.4) < 3);
        QVERIFY(std::abs(page.height() - sizeMm.height() * 300 / 25.4) < 3);

        // Comparing with a one-element list requires exactly one decode, so an extra or wrong read
        // fails, and every read is listed, joined by '|'.
        const QStringList read = readBarcodes(page, format);
        QVERIFY2(read == QStringList{expected}, qPrintable(read.join(u'|')));
    }
};

MARVOLECT_TEST_MAIN(ExportBarcodeTest)
#include "tst_export_barcode.moc"
