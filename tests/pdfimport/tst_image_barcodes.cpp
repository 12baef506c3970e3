// Barcodes found in the gray rendering of a page: symbols painted by the
// label renderer at 300 dpi on a white page, with page records built around
// them; and a generated PDF page read through the engine.

#include "../render/barcode_fixtures.h"
#include "helpers_pdfimport.h"
#include "pdf_fixtures.h"
#include "pdfimport/BarcodeRecognition.h"
#include "pdfimport/MarvolectZXing.h"
#include "render/ZintCompat.h"
#include "testmain.h"

using namespace marvolect;
using marvolect::testing::PdfBuilder;
using marvolect::testing::addGrayImage;
using marvolect::testing::barcodeObject;
using marvolect::testing::pdfReal;
using marvolect::testing::pdfRef;
using marvolect::testing::renderBarcodeLabel;
using marvolect::testing::turned;
using marvolect::testing::writeBytes;

namespace {

constexpr double kPointsPerPixel = 72.0 / 300;

GrayImage grayOf(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    GrayImage out;
    out.width = gray.width();
    out.height = gray.height();
    for (int y = 0; y < gray.height(); ++y)
        out.pixels.insert(out.pixels.end(), gray.constScanLine(y), gray.constScanLine(y) + gray.width());
    return out;
}

PdfPage pageFor(const QImage& image)
{
    PdfPage page;
    page.width = image.width() * kPointsPerPixel;
    page.height = image.height() * kPointsPerPixel;
    return page;
}

QImage rendered(int type, const QString& text, double width, double height, int display = 0)
{
    return renderBarcodeLabel(barcodeObject(type, text, width, height, display), 300);
}

// A QR code of `bytes` without ECI, as zint draws it, on a white ground.
QImage plainQr(const QByteArray& bytes)
{
    ZintSymbol symbol = createZintSymbol();
    symbol->symbology = BARCODE_QRCODE;
    symbol->input_mode = DATA_MODE;
    symbol->scale = 4;
    symbol->whitespace_width = symbol->whitespace_height = 4;
    return testing::zintImage(symbol, bytes);
}

// The bounds of the dark pixels of `image`, in pixels.
QRect darkBounds(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    QRect bounds;
    for (int y = 0; y < gray.height(); ++y) {
        for (int x = 0; x < gray.width(); ++x) {
            if (gray.constScanLine(y)[x] < 128)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

std::vector<PdfBarcode> recognize(PdfPage& page, const QImage& image)
{
    std::vector<PdfBarcode> barcodes;
    recognizeImageBarcodes(page, grayOf(image), barcodes);
    return barcodes;
}

PdfText line(const QString& text, double x, double y, double size = 8)
{
    PdfText out;
    out.text = text;
    out.x = x;
    out.y = y;
    out.width = 20;
    out.height = size;
    out.fontSize = size;
    out.fontFamily = QStringLiteral("Liberation Sans");
    return out;
}

} // namespace

class TestImageBarcodes : public QObject
{
    Q_OBJECT

private slots:
    void typesAndData_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("data");
        const auto row = [](const char* name, const QImage& image, int type, const char* data) {
            QTest::newRow(name) << image << type << QString::fromUtf8(data);
        };
        // With its add-on the EAN is read twice (once without it): one barcode.
        row("EAN-13 + 2", rendered(9, QStringLiteral("400638133393+12"), 50, 20), 9, "400638133393112");
        row("EAN-13 + 5", rendered(10, QStringLiteral("40063813339312345"), 55, 20), 10, "400638133393112345");
        row("EAN-8 + 5", rendered(12, QStringLiteral("1234567054321"), 45, 20), 12, "1234567054321");
        row("UPC-A", rendered(3, QStringLiteral("01234567890"), 40, 20), 3, "012345678905");
        row("GS1-128", rendered(17, QStringLiteral("(01)04006381333931(10)ABC"), 60, 15), 17,
            "(01)04006381333931(10)ABC");
        row("Code 128", rendered(21, QStringLiteral("Vyx 128"), 40, 15), 21, "Vyx 128");
        row("DataBar", rendered(33, QStringLiteral("0400638133393"), 40, 15), 33, "0400638133393");
        row("MaxiCode", rendered(42, QStringLiteral("Vyx Maxi"), 30, 30), 42, "Vyx Maxi");
        row("DataBar Omni stacked", rendered(37, QStringLiteral("0400638133393"), 25, 15), 37, "0400638133393");
        row("DataBar Expanded stacked", rendered(36, QStringLiteral("(01)04006381333931(3103)000123"), 40, 15), 36,
            "(01)04006381333931(3103)000123");
        // Without a check character a read must come again from a resampled copy.
        row("Code 39", rendered(6, QStringLiteral("LIEF-4711"), 60, 12), 6, "LIEF-4711");
        row("Code 39, 4 mm bars", rendered(6, QStringLiteral("LIEF-4711"), 60, 4), 6, "LIEF-4711");
        row("Interleaved 2 of 5", rendered(8, QStringLiteral("12345678"), 40, 12), 8, "12345678");
        row("GS1 QR", rendered(32, QStringLiteral("(01)04006381333931(10)X1"), 25, 25), 32, "(01)04006381333931(10)X1");
        row("QR", rendered(26, QStringLiteral("Grüße aus Köln"), 25, 25), 26, "Grüße aus Köln");
        // Latin-1 without ECI is misread as U+FFFD: taking it would change the data.
        row("mirrored", rendered(26, QStringLiteral("Spiegel"), 25, 25).mirrored(true, false), 0, "");
        QImage inverted = rendered(26, QStringLiteral("Negativ"), 25, 25);
        inverted.invertPixels();
        row("inverted", inverted, 0, "");
        row("binary QR", plainQr(QByteArray("\x01\x02\x80\xff\xfe\x10\x7f", 7)), 0, "");
        row("blank", rendered(21, QStringLiteral("x"), 40, 15).copy(0, 0, 40, 40), 0, "");
    }
    void typesAndData()
    {
        QFETCH(QImage, image);
        QFETCH(int, type);
        QFETCH(QString, data);
        QVERIFY(!image.isNull());
        PdfPage page = pageFor(image);
        page.skipped = 3;
        const std::vector<PdfBarcode> barcodes = recognize(page, image);
        QCOMPARE(barcodes.size(), size_t(type == 0 ? 0 : 1));
        QCOMPARE(page.skipped, 3);
        if (type == 0)
            return;
        const PdfBarcode& barcode = barcodes.front();
        QCOMPARE(barcode.barcodeType, type);
        QCOMPARE(barcode.text, data);
        QCOMPARE(barcode.angle, 0.0);
        // The box with its quiet zones lies in the label's 4 mm margin and box.
        QVERIFY(barcode.x > 0 && barcode.x + barcode.width < page.width);
        QVERIFY(barcode.y > 0 && barcode.y + barcode.height < page.height);
        // It covers the whole symbol, whichever rows the reader read it from
        // (the retail symbols' digits aside, which stand below their box).
        if ((type >= 1 && type <= 4) || (type >= 9 && type <= 16))
            return;
        int left = image.width(), top = image.height(), right = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        const double slack = 2 * kPointsPerPixel;
        QVERIFY2(barcode.x <= left * kPointsPerPixel + slack && barcode.y <= top * kPointsPerPixel + slack &&
                     barcode.x + barcode.width >= (right + 1) * kPointsPerPixel - slack &&
                     barcode.y + barcode.height >= (bottom + 1) * kPointsPerPixel - slack,
                 qPrintable(QStringLiteral("box %1 %2 %3 %4, symbol %5 %6 %7 %8")
                                .arg(barcode.x).arg(barcode.y).arg(barcode.width).arg(barcode.height)
                                .arg(left * kPointsPerPixel).arg(top * kPointsPerPixel)
                                .arg((right + 1 - left) * kPointsPerPixel).arg((bottom + 1 - top) * kPointsPerPixel)));
    }

    // Tilts below 0.6 degrees are taken as upright; 1 degree is kept. (The
    // reader places linear symbols along its image rows, so only a
    // two-dimensional symbol shows a tilt this small.)
    void tilt()
    {
        const QImage upright = rendered(26, QStringLiteral("Schräg"), 25, 25);
        for (const double degrees : {0.5, 1.0}) {
            const QImage image = turned(upright, degrees);
            PdfPage page = pageFor(image);
            const std::vector<PdfBarcode> barcodes = recognize(page, image);
            QCOMPARE(barcodes.size(), size_t(1));
            if (degrees < 0.6)
                QCOMPARE(barcodes.front().angle, 0.0);
            else
                QVERIFY2(qAbs(barcodes.front().angle - degrees) < 0.3, qPrintable(QString::number(barcodes.front().angle)));
        }
    }

    // The text line under an EAN-13 in digit groups is its human-readable line;
    // under a Code 128 holding the same digits it is compared trimmed only.
    void humanReadableLine()
    {
        for (const int type : {1, 21}) {
            const QImage image = rendered(type, type == 1 ? QStringLiteral("400638133393") : QStringLiteral("4006381333931"), 40, 20);
            PdfPage page = pageFor(image);
            const double margin = 4 / 25.4 * 72;
            page.texts.push_back(line(QStringLiteral("4 006381 333931"), margin + 2, margin + 20 / 25.4 * 72 - 1));
            const std::vector<PdfBarcode> barcodes = recognize(page, image);
            QCOMPARE(barcodes.size(), size_t(1));
            QCOMPARE(barcodes.front().showText, type == 1);
            QCOMPARE(page.texts.size(), size_t(type == 1 ? 0 : 1));
        }
    }

    // Captions printed in pieces: an EAN-13 in three runs, with an unrelated
    // text on the same line and one under the bars that stay; a QR code's
    // caption wrapped over two lines, with its white area. A caption missing
    // a piece is not taken at all.
    void splitCaptions()
    {
        const double k = kPointsPerPixel;
        const auto piece = [](const QString& text, double x, double y, double width) {
            PdfText out = line(text, x, y, 6);
            out.width = width;
            return out;
        };
        for (const bool complete : {true, false}) {
            const QImage image = rendered(1, QStringLiteral("400638133393"), 40, 20);
            const QRectF bars = QRectF(darkBounds(image)).adjusted(0, 0, 1, 1);
            PdfPage page = pageFor(image);
            const double y = bars.bottom() * k + 1;
            const double left = bars.left() * k;
            page.texts.push_back(piece(QStringLiteral("4"), left - 6, y, 4));
            page.texts.push_back(piece(QStringLiteral("0 0 6 3 8 1"), left + 8, y, 40));
            if (complete)
                page.texts.push_back(piece(QStringLiteral("3 3 3 9 3 1"), bars.center().x() * k + 2, y, 40));
            page.texts.push_back(piece(QStringLiteral("Lager 7"), bars.right() * k + 20, y, 20));
            page.texts.push_back(piece(QStringLiteral("Nr. 4"), left + 30, y + 7, 20));
            const std::vector<PdfBarcode> barcodes = recognize(page, image);
            QCOMPARE(barcodes.size(), size_t(1));
            QCOMPARE(barcodes.front().showText, complete);
            QStringList remaining;
            for (const PdfText& text : page.texts)
                remaining << text.text;
            const QStringList stay = complete ? QStringList{"Lager 7", "Nr. 4"}
                                              : QStringList{"4", "0 0 6 3 8 1", "Lager 7", "Nr. 4"};
            QCOMPARE(remaining, stay);
        }

        const QString url = QStringLiteral("https://example.org/label/0001");
        const QImage image = rendered(26, url, 25, 25);
        const QRectF symbol = QRectF(darkBounds(image)).adjusted(0, 0, 1, 1);
        PdfPage page = pageFor(image);
        const double centre = symbol.center().x() * k;
        const double y = symbol.bottom() * k + 1;
        page.texts.push_back(piece(QStringLiteral("https://example.org/la"), centre - 34, y, 68));
        page.texts.push_back(piece(QStringLiteral("bel/0001"), centre - 14, y + 7, 28));
        page.texts.push_back(piece(QStringLiteral("Seite 2"), centre - 10, y + 14, 20));
        PdfRect white;
        white.x = symbol.left() * k;
        white.y = symbol.top() * k;
        white.width = symbol.width() * k;
        white.height = symbol.height() * k;
        white.filled = true;
        white.color = 0xFFFFFFFF;
        white.order = 1;
        page.rects = {white, white};
        page.rects.back().x += white.width / 2; // reaches beyond the symbol: a shape of its own
        const std::vector<PdfBarcode> barcodes = recognize(page, image);
        QCOMPARE(barcodes.size(), size_t(1));
        const PdfBarcode& qr = barcodes.front();
        QCOMPARE(qr.text, url);
        QVERIFY(qr.showText);
        QCOMPARE(qr.textSize, 6.0);
        QCOMPARE(qr.color, 0xFF000000u);
        QCOMPARE(qr.order, 1);
        QVERIFY2(qAbs(qr.height - (symbol.height() * k + 7 + 6.85)) < 2, qPrintable(QString::number(qr.height)));
        QCOMPARE(page.texts.size(), size_t(1));
        QCOMPARE(page.texts.front().text, QStringLiteral("Seite 2"));
        QCOMPARE(page.rects.size(), size_t(1));
        QVERIFY(page.rects.front().x > white.x);
    }

    // Rectangles inside the symbol's box leave the page, one outside stays;
    // an image box at the bars takes the image over (skipped lower by one,
    // once, though two boxes match).
    void coveredPieces()
    {
        const QImage image = rendered(21, QStringLiteral("Vyx 128"), 40, 15);
        PdfPage page = pageFor(image);
        const QRectF bars = QRectF(darkBounds(image)).adjusted(0, 0, 1, 1);
        const double k = kPointsPerPixel;
        for (const double x : {bars.left() * k + 5, bars.center().x() * k, page.width - 3}) {
            PdfRect rect;
            rect.x = x;
            rect.y = bars.top() * k + 5;
            rect.width = 1;
            rect.height = 20;
            rect.filled = true;
            rect.color = 0xFF202020;
            rect.order = 10 + int(page.rects.size());
            page.rects.push_back(rect);
        }
        page.images.push_back({bars.left() * k, bars.top() * k, bars.right() * k, bars.bottom() * k, 2});
        page.images.push_back(page.images.back());
        page.skipped = 2;
        const std::vector<PdfBarcode> barcodes = recognize(page, image);
        QCOMPARE(barcodes.size(), size_t(1));
        QCOMPARE(page.rects.size(), size_t(1));
        QCOMPARE(barcodes.front().color, 0xFF202020u);
        QCOMPARE(barcodes.front().order, 2);
        QCOMPARE(page.skipped, 1);
        QCOMPARE(page.images.size(), size_t(2));
    }

    // A symbol whose centre lies in a barcode found before is not read twice.
    // A QR code of Latin-1 bytes without ECI reads with U+FFFD in place of
    // äöü: it is not taken over.
    void guessedCharacterSet()
    {
        const QImage image = plainQr(QStringLiteral("QR text äöü").toLatin1());
        MvzxResult* raw = nullptr;
        QCOMPARE(MvzxScan(image.constBits(), image.width(), image.height(), int(image.bytesPerLine()), 0, &raw), 0);
        MvzxBarcode record{};
        QCOMPARE(MvzxGet(raw, 0, &record), 1);
        const QString text = QString::fromUtf8(record.text, record.textLength);
        MvzxFree(raw);
        QVERIFY2(text.contains(QChar::ReplacementCharacter), qPrintable(text));
        PdfPage page = pageFor(image);
        QVERIFY(recognize(page, image).empty());
    }

    void duplicateOfVectorBarcode()
    {
        const QImage image = rendered(21, QStringLiteral("Vyx 128"), 40, 15);
        PdfPage page = pageFor(image);
        std::vector<PdfBarcode> barcodes(1);
        barcodes.front().width = page.width;
        barcodes.front().height = page.height;
        recognizeImageBarcodes(page, grayOf(image), barcodes);
        QCOMPARE(barcodes.size(), size_t(1));
    }

    // A generated page with a Code 128 C drawn as rectangles and an EAN-13
    // image, read through the engine: both barcodes with their data.
    void generatedPage()
    {
        PdfBuilder pdf;
        QByteArray bars;
        double x = 40;
        const QByteArray modules = QByteArray(kCode128Patterns[105]) + kCode128Patterns[12] + kCode128Patterns[34] +
                                   kCode128Patterns[56] + kCode128Patterns[(105 + 12 + 2 * 34 + 3 * 56) % 103] +
                                   kCode128Stop;
        for (qsizetype i = 0; i < modules.size(); ++i) {
            const double width = (modules[i] - '0') * 1.0;
            if (i % 2 == 0)
                bars += pdfReal(x) + " 700 " + pdfReal(width) + " 40 re f\n";
            x += width;
        }
        QImage ean = rendered(1, QStringLiteral("400638133393"), 40, 20);
        // The bars as an image of them would hold them, without the guard
        // bars reaching below.
        const QRect symbol = darkBounds(ean);
        ean = ean.copy(symbol.adjusted(-2, -2, 2, -symbol.height() / 12));
        const int image = addGrayImage(pdf, ean);
        testing::PdfPage pageDescription;
        pageDescription.content = "0 g\n" + bars + "q " + pdfReal(ean.width() * kPointsPerPixel) + " 0 0 " +
                       pdfReal(ean.height() * kPointsPerPixel) + " 40 500 cm /Im Do Q";
        pageDescription.resources = "/XObject << /Im " + pdfRef(image) + " >>";
        pdf.addPage(pageDescription);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.pdf"));
        QVERIFY(writeBytes(path, pdf.finish()));

        const PdfFile file(path);
        PdfPage page = file.content(0);
        std::vector<PdfBarcode> barcodes = recognizeVectorBarcodes(page);
        QCOMPARE(barcodes.size(), size_t(1));
        QCOMPARE(barcodes.front().text, QStringLiteral("123456"));
        QVERIFY(page.rects.empty());

        // The engine's gray rendering at 300 dpi.
        Pdfium& api = file.pdfium();
        GrayImage gray;
        {
            const std::lock_guard<std::mutex> guard(api.mutex);
            const PdfPageHandle handle = file.load(0);
            gray.width = int(std::lround(page.width / kPointsPerPixel));
            gray.height = int(std::lround(page.height / kPointsPerPixel));
            gray.pixels.assign(size_t(gray.width) * size_t(gray.height), 255);
            FPDF_BITMAP bitmap = api.FPDFBitmap_CreateEx(gray.width, gray.height, FPDFBitmap_Gray, gray.pixels.data(),
                                                         gray.width);
            QVERIFY(bitmap);
            api.FPDF_RenderPageBitmap(bitmap, handle.get(), 0, 0, gray.width, gray.height, 0, FPDF_GRAYSCALE);
            api.FPDFBitmap_Destroy(bitmap);
        }
        const int skippedBefore = page.skipped;
        recognizeImageBarcodes(page, gray, barcodes);
        QCOMPARE(barcodes.size(), size_t(2));
        QCOMPARE(barcodes.back().barcodeType, 1);
        QCOMPARE(barcodes.back().text, QStringLiteral("4006381333931"));
        QCOMPARE(page.skipped, skippedBefore - 1);
    }
};

MARVOLECT_TEST_MAIN(TestImageBarcodes)
#include "tst_image_barcodes.moc"
