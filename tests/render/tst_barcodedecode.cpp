// Every barcode type rendered at 300 dpi through the label renderer and read
// back with ZXing; types ZXing cannot read are compared module by module
// with zint's own symbol.

#include "render/BarcodeLayout.h"
#include "render/BarcodeTypes.h"
#include "render/ZintCompat.h"
#include "barcode_fixtures.h"
#include "testmain.h"

using namespace marvolect;
using namespace marvolect::testing;
using ZXing::BarcodeFormat;


// Data-driven checks of barcode output. decodeBack renders each row in three caption layouts and
// requires ZXing to read exactly the expected text. modulesMatchZint encodes the object with zint
// directly, maps every module centre of zint's vector output into the rendered image and counts
// the pixels that disagree.
class BarcodeDecodeTest : public QObject
{
    Q_OBJECT

private slots:
    void decodeBack_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<ZXing::BarcodeFormats>("format");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("ecc");
        QTest::addColumn<int>("eci");
        QTest::addColumn<bool>("option"); // mod43 or bearer bars
        using F = BarcodeFormat;
        // Defaults leave ecc, eci and option at 0 or false, so only rows that need them pass them;
        // the format is wrapped in a BarcodeFormats set to match the column type.
        auto row = [](const char* name, int type, const QString& text, double w, double h, F format,
                      const QString& expected, int ecc = 0, int eci = 0, bool option = false) {
            QTest::newRow(name) << type << text << w << h << ZXing::BarcodeFormats(format) << expected << ecc << eci
                                << option;
        };
        // The 0x1D character builds the stored GS1-128 form; that row must decode to the same
        // bracketed text as the bracketed one.
        const QString gs = QString(QChar(0x1D));
        // Where the text lacks a check digit the expected value includes it: 400638133393 reads
        // back as 4006381333931, the same as the checked row.
        row("1 EAN-13", 1, "400638133393", 40, 20, F::EAN13, "4006381333931");
        row("1 EAN-13 checked", 1, "4006381333931", 40, 20, F::EAN13, "4006381333931");
        row("2 EAN-8", 2, "1234567", 30, 20, F::EAN8, "12345670");
        row("2 EAN-8 checked", 2, "12345670", 30, 20, F::EAN8, "12345670");
        row("3 UPC-A", 3, "01234567890", 40, 20, F::UPCA, "012345678905");
        row("4 UPC-E", 4, "0123456", 25, 20, F::UPCE, "01234565");
        row("5 Codabar", 5, "12345", 40, 15, F::Codabar, "A12345B");
        row("5 Codabar guards", 5, "c40156d", 40, 15, F::Codabar, "C40156D");
        row("6 Code 39", 6, "ABC-123", 50, 15, F::Code39, "ABC-123");
        row("6 Code 39 modulo 43", 6, "ABC-123", 50, 15, F::Code39, "ABC-123W", 0, 0, true);
        row("8 ITF bearer", 8, "12345678", 40, 15, F::ITF, "12345678", 0, 0, true);
        row("8 ITF", 8, "12345678", 40, 15, F::ITF, "12345678");
        // The add-on is given either after a plus sign or appended to the digits; ZXing reports it
        // after the main code, separated by a space.
        row("9 EAN-13+2", 9, "400638133393+12", 50, 20, F::EAN13, "4006381333931 12");
        row("10 EAN-13+5", 10, "40063813339312345", 55, 20, F::EAN13, "4006381333931 12345");
        row("11 EAN-8+2", 11, "123456712", 40, 20, F::EAN8, "12345670 12");
        row("12 EAN-8+5", 12, "1234567054321", 45, 20, F::EAN8, "12345670 54321");
        row("13 UPC-A+2", 13, "0123456789007", 50, 20, F::UPCA, "012345678905 07");
        row("14 UPC-A+5", 14, "01234567890+54321", 55, 20, F::UPCA, "012345678905 54321");
        row("15 UPC-E+2", 15, "012345612", 35, 20, F::UPCE, "01234565 12");
        row("16 UPC-E+5", 16, "0123456512345", 40, 20, F::UPCE, "01234565 12345");
        row("17 GS1-128 bracketed", 17, "(01)04006381333931(10)ABC", 60, 15, F::Code128, "(01)04006381333931(10)ABC");
        row("17 GS1-128 stored", 17, gs + "0104006381333931" + gs + gs + "10ABC" + gs, 60, 15, F::Code128,
            "(01)04006381333931(10)ABC");
        row("18 Code 93", 18, "CODE-93", 40, 15, F::Code93, "CODE-93");
        row("21 Code 128", 21, "Label 128 \\ ok", 60, 15, F::Code128, "Label 128 \\ ok");
        row("22 Code 128 A", 22, "ABC\t12", 50, 15, F::Code128, "ABC\t12");
        row("23 Code 128 B", 23, "a\\^b~", 50, 15, F::Code128, "a\\^b~");
        row("24 Code 128 C", 24, "12345678", 40, 15, F::Code128, "12345678");
        row("25 Data Matrix", 25, "Grüße aus Köln", 20, 20, F::DataMatrix, "Grüße aus Köln");
        row("26 QR", 26, "https://example.com/€", 25, 25, F::QRCode, "https://example.com/€");
        row("26 QR H Latin-1", 26, "Grüße", 25, 25, F::QRCode, "Grüße", 4, 3);
        row("27 Micro QR L", 27, "MV12345", 15, 15, F::MicroQRCode, "MV12345", 1);
        row("28 PDF417 level 8", 28, "PDF417 Etikett", 80, 40, F::PDF417, "PDF417 Etikett", 9);
        row("30 Aztec level 4", 30, "Aztec 4", 20, 20, F::Aztec, "Aztec 4", 4, 26);
        row("27 Micro QR", 27, "MV12345", 15, 15, F::MicroQRCode, "MV12345");
        row("28 PDF417", 28, "PDF417 Etikett", 60, 20, F::PDF417, "PDF417 Etikett");
        row("30 Aztec", 30, "Aztec Ähre", 20, 20, F::Aztec, "Aztec Ähre");
        row("31 GS1 DataMatrix", 31, "(01)04006381333931(17)250101", 20, 20, F::DataMatrix,
            "(01)04006381333931(17)250101");
        row("32 GS1 QR", 32, "(01)04006381333931(10)X1", 25, 25, F::QRCode, "(01)04006381333931(10)X1");
        // DataBar input is 13 digits without an application identifier; the reader reports it with
        // (01) and the check digit appended: 0400638133393 becomes 04006381333931.
        row("33 DataBar", 33, "0400638133393", 40, 15, F::DataBar, "(01)04006381333931");
        row("34 DataBar Limited", 34, "0400638133393", 40, 15, F::DataBarLimited, "(01)04006381333931");
        row("35 DataBar Expanded", 35, "(01)04006381333931(10)AB1", 70, 15, F::DataBarExpanded,
            "(01)04006381333931(10)AB1");
        row("36 DataBar Exp. Stacked", 36, "(01)04006381333931(10)AB1", 40, 30, F::DataBarExpanded,
            "(01)04006381333931(10)AB1");
        row("37 DataBar Stacked Omni", 37, "0400638133393", 30, 30, F::DataBar, "(01)04006381333931");
        row("42 MaxiCode", 42, "MaxiCode 42", 30, 30, F::MaxiCode, "MaxiCode 42");
    }

    void decodeBack()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(ZXing::BarcodeFormats, format);
        QFETCH(QString, expected);
        QFETCH(int, ecc);
        QFETCH(int, eci);
        QFETCH(bool, option);
        // Without captions, and with them above or below the bars. ZXing finds
        // a MaxiCode only as the sole dark shape of an image.
        for (int display : {0, 1, 2}) {
            if (type == 42 && display != 0)
                continue;
            EtkObject object = barcodeObject(type, text, width, height, display);
            object.ecc = ecc;
            object.eci = eci;
            // The one option column sets both fields; rows leave it false unless they expect the
            // modulo 43 check character, as in ABC-123W, or bearer bars.
            object.mod43 = object.bearer = option;
            QString error;
            // At 300 dpi with the default 4 mm margin; a failed preparation gives a null image,
            // and the error text becomes the failure message.
            const QImage image = renderBarcodeLabel(object, 300, &error);
            QVERIFY2(!image.isNull(), qPrintable(error));
            // Types 9 to 16 are the add-on rows, so ZXing is told to require the add-on symbol and
            // to report it together with the main code.
            const QStringList read = readBarcodes(image, format, (type >= 9 && type <= 16));
            // Only a single symbol with the expected text passes; the message shows the display
            // mode and every text read, joined by a bar.
            QVERIFY2(read == QStringList{expected},
                     qPrintable(QStringLiteral("display %1: %2").arg(display).arg(read.join(u'|'))));
        }
    }

    // Types ZXing cannot read: every module of zint's symbol is sampled at
    // its centre in the painted image and must be dark exactly when set.
    void modulesMatchZint_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        // Rows and columns are compared with zint's encoded symbol before any pixels, so a change
        // in encoding shows up as a size mismatch first.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::newRow("7 Industrial 2 of 5") << 7 << "123456" << 50.0 << 15.0 << 1 << 103;
        QTest::newRow("19 POSTNET") << 19 << "12345-6789" << 50.0 << 6.0 << 2 << 103;
        QTest::newRow("29 Micro PDF417") << 29 << "Micro PDF" << 30.0 << 15.0 << 14 << 38;
        QTest::newRow("38 Code 11") << 38 << "123-45" << 40.0 << 15.0 << 1 << 78;
        QTest::newRow("39 MSI Plessey") << 39 << "123456" << 40.0 << 15.0 << 1 << 79;
        QTest::newRow("40 Pharmacode") << 40 << "12345" << 30.0 << 15.0 << 1 << 47;
        QTest::newRow("41 DotCode") << 41 << "DotCode 1" << 20.0 << 20.0 << 15 << 22;
        QTest::newRow("43 Han Xin") << 43 << "Han Xin 汉信" << 20.0 << 20.0 << 23 << 23;
    }

    void modulesMatchZint()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(double, height);
        const double dpi = 300;
        const double margin = 4;
        const EtkObject object = barcodeObject(type, text, width, height);

        ZintSymbol symbol = createZintSymbol();
        // The symbol is set up from the same object; configureBarcode also returns the data bytes
        // that are encoded next.
        setUpBarcodeSymbol(*symbol, object, true);
        QString readable, error;
        const QByteArray data = configureBarcode(*symbol, object, readable, error);
        QCOMPARE(error, QString());
        // Return codes above ZINT_WARN_NONCOMPLIANT fail the test; the vector call also builds
        // symbol->vector, which the offset and scaling below read.
        QVERIFY(ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                                  int(data.size()), 0) <= ZINT_WARN_NONCOMPLIANT);
        QTEST(symbol->rows, "rows");
        QTEST(symbol->width, "columns");

        LabelRenderer::Artwork artwork;
        // The artwork supplies moduleMm and symbolArea for the mapping; the image itself is
        // rendered separately from the same object.
        QVERIFY(prepareBarcodeArtwork(object, artwork, error));
        const QImage image = renderBarcodeLabel(object, dpi, &error, margin);
        QVERIFY2(!image.isNull(), qPrintable(error));

        // Row tops in modules; zint leaves row heights 0 for evenly split rows.
        const zint_symbol& z = *symbol;
        QList<double> rowTop{0};
        for (int r = 0; r < z.rows; ++r)
            rowTop << rowTop.last() + (z.row_height[r] > 0 ? z.row_height[r] : z.height / z.rows);
        // encoded_data packs 8 modules per byte, lowest bit first: column 10 is bit 2 of byte 1.
        auto isSet = [&](int r, int c) { return (z.encoded_data[r][c / 8] >> (c % 8)) & 1; };

        // Where the first set module lies in zint's vector (2 units per module).
        const zint_vector& v = *z.vector;
        double minLeft = 1e9, minTop = 1e9;
        for (const zint_vector_rect* r = v.rectangles; r; r = r->next) {
            minLeft = qMin(minLeft, double(r->x));
            minTop = qMin(minTop, double(r->y));
        }
        for (const zint_vector_circle* c = v.circles; c; c = c->next) {
            // Circles are given by their centre, so one unit, half a module, is taken off to reach
            // their edge.
            minLeft = qMin(minLeft, c->x - 1.0);
            minTop = qMin(minTop, c->y - 1.0);
        }
        // The leftmost set column and topmost set row are found independently, in module units, to
        // pair with minLeft and minTop.
        int firstColumn = z.width, firstRow = z.rows;
        for (int r = 0; r < z.rows; ++r) {
            for (int c = 0; c < z.width; ++c) {
                if (isSet(r, c)) {
                    firstColumn = qMin(firstColumn, c);
                    firstRow = qMin(firstRow, r);
                }
            }
        }
        // Vector position of module column 0: if minLeft is 10 and the first set column is 3,
        // column 3 starts at 10 and ox is 4.
        const double ox = minLeft - 2 * firstColumn;
        const double oy = minTop - 2 * rowTop[firstRow];

        // The whole vector fills the symbol area (2D) or the box (linear).
        const QRectF target = artwork.symbolArea.isEmpty() ? QRectF(0, 0, width, height) : artwork.symbolArea;
        // The raster fit for this dpi and module size is applied to each point, because the image
        // was painted with modules fitted to the pixels.
        const QTransform fit = barcodeRasterFit(object, artwork.moduleMm, dpi, QTransform());
        const double pxPerMm = dpi / 25.4;
        int mismatches = 0;
        for (int r = 0; r < z.rows; ++r) {
            for (int c = 0; c < z.width; ++c) {
                // The x centre of column c is ox + 2c + 1 units. rowTop[r] + rowTop[r+1] is twice
                // the row's mid-height in modules, which at 2 units per module is that mid-height
                // in vector units.
                const QPointF vector(ox + 2 * c + 1, oy + rowTop[r] + rowTop[r + 1]);
                // Vector units scale linearly onto the target: in a 50 mm box with a 206-unit-wide
                // vector, unit 103 lands at 25 mm.
                const QPointF mm(target.x() + vector.x() * target.width() / v.width,
                                 target.y() + vector.y() * target.height() / v.height);
                // The margin is added after the fit because the object sits at (margin, margin) on
                // the page; mm then become pixels at about 11.81 px/mm.
                const QPointF px = (fit.map(mm) + QPointF(margin, margin)) * pxPerMm;
                // Truncation picks the pixel holding the centre, and gray below 128 counts as
                // dark.
                const bool dark = qGray(image.pixel(int(px.x()), int(px.y()))) < 128;
                if (dark != bool(isSet(r, c)))
                    ++mismatches;
            }
        }
        // Every module must agree; on failure the count shows how many differ.
        QCOMPARE(mismatches, 0);
    }
};

MARVOLECT_TEST_MAIN(BarcodeDecodeTest)
#include "tst_barcodedecode.moc"
