// Bitmaps and rendering of libpdfium.so: where a black square lands for every
// rotation, formats and padded strides, fills, grayscale and annotations.

#include "pdf_fixtures.h"
#include "pdfium_handles.h"
#include "testmain.h"

#include <QPoint>

using namespace marvolect::testing;

namespace {

// A 200 × 100 pt crop box inside a larger media box; the 20 pt black square
// sits 10 pt from the crop box's left and top edges.
PdfPage squarePage(int rotate, const QByteArray& colour = "0 g")
{
    PdfPage page;
    page.mediaBox = PdfBox{0, 0, 300, 200};
    page.cropBox = PdfBox{50, 50, 250, 150};
    page.rotate = rotate;
    // In PDF user space (y up) the square spans x 60..80 and y 120..140; against the crop box that
    // is 10..30 from the left and 150 − 140 = 10 from the top, so its centre shows at (20, 20).
    page.content = colour + " 60 120 20 20 re f";
    return page;
}

int bytesPerPixel(int format)
{
    // Gray is 1 byte, BGR 3, and BGRx and BGRA both 4.
    return format == FPDFBitmap_Gray ? 1 : format == FPDFBitmap_BGR ? 3 : 4;
}

} // namespace

class TestPdfiumRender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    void squareLands_data()
    {
        QTest::addColumn<int>("pageRotate");
        QTest::addColumn<int>("renderRotate");
        QTest::addColumn<QSize>("size");   // displayed, in points
        QTest::addColumn<QPoint>("square"); // its centre as displayed
        QTest::newRow("0") << 0 << 0 << QSize(200, 100) << QPoint(20, 20);
        // A clockwise quarter turn maps (x, y) on the 200 × 100 page to (100 − y, x), so (20, 20)
        // becomes (80, 20).
        QTest::newRow("90") << 90 << 0 << QSize(100, 200) << QPoint(80, 20);
        // A half turn maps (20, 20) to (200 − 20, 100 − 20) = (180, 80).
        QTest::newRow("180") << 180 << 0 << QSize(200, 100) << QPoint(180, 80);
        // Three quarters map (x, y) to (y, 200 − x), giving (20, 180).
        QTest::newRow("270") << 270 << 0 << QSize(100, 200) << QPoint(20, 180);
        // Render rotation 1 is a clockwise quarter turn, so it matches page rotation 90.
        QTest::newRow("rotate argument 1") << 0 << 1 << QSize(100, 200) << QPoint(80, 20);
        // 180 plus three quarter turns makes 450, one quarter turn past a full turn, so again (80,
        // 20).
        QTest::newRow("rotate argument 3 on 180") << 180 << 3 << QSize(100, 200) << QPoint(80, 20);
    }
    void squareLands()
    {
        QFETCH(int, pageRotate);
        QFETCH(int, renderRotate);
        QFETCH(QSize, size);
        QFETCH(QPoint, square);
        const QByteArray bytes = pdfDocument({squarePage(pageRotate)});
        PdfDocument document = openPdf(bytes);
        PdfPageHandle page = loadPdfPage(document);
        QVERIFY(page);
        for (bool gray : {true, false}) {
            // Two pixels per point: the resolution follows the bitmap size.
            const QImage image = renderPdfPage(page.get(), size.width() * 2, size.height() * 2, gray, renderRotate);
            QVERIFY(!image.isNull());
            QVERIFY2(isDark(image, square.x() * 2, square.y() * 2), gray ? "gray" : "BGR");
            // The point mirrored through the page centre must stay white, which catches a flipped
            // rather than turned page.
            QVERIFY(isWhite(image, (size.width() - square.x()) * 2, (size.height() - square.y()) * 2));
            // 25 pixels is 12.5 pt right of the centre, past the square's 10 pt half-width.
            QVERIFY(isWhite(image, square.x() * 2 + 25, square.y() * 2));
        }
    }

    // Rows are copied with the bitmap's stride; its padding is never written.
    void paddedStrides_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("stride");
        // Each stride pads a 200-pixel row: gray 200 + 3, BGR 600 + 5, BGRx 800 + 8, BGRA 800 + 4
        // bytes.
        QTest::newRow("gray") << FPDFBitmap_Gray << 203;
        QTest::newRow("BGR") << FPDFBitmap_BGR << 605;
        QTest::newRow("BGRx") << FPDFBitmap_BGRx << 808;
        QTest::newRow("BGRA") << FPDFBitmap_BGRA << 804;
    }
    void paddedStrides()
    {
        QFETCH(int, format);
        QFETCH(int, stride);
        const QByteArray bytes = pdfDocument({squarePage(0)});
        PdfDocument document = openPdf(bytes);
        PdfPageHandle page = loadPdfPage(document);
        const int bpp = bytesPerPixel(format);
        // Every byte starts at 0xAB, so any padding byte pdfium wrote would no longer read 0xAB.
        QByteArray pixels(stride * 100, char(0xAB));
        auto* scan = reinterpret_cast<uchar*>(pixels.data());
        PdfBitmap bitmap(FPDFBitmap_CreateEx(200, 100, format, scan, stride));
        QVERIFY(bitmap);
        QVERIFY(FPDFBitmap_FillRect(bitmap.get(), 0, 0, 200, 100, 0xFFFFFFFF));
        // 200 × 100 pixels for a 200 × 100 pt crop box gives one pixel per point, so the square
        // covers pixels 10..30 both ways.
        FPDF_RenderPageBitmap(bitmap.get(), page.get(), 0, 0, 200, 100, 0, FPDF_ANNOT | FPDF_RENDER_LIMITEDIMAGECACHE);
        for (int y = 0; y < 100; ++y) {
            // Padding begins 200 × bpp bytes into each row.
            for (int x = 200 * bpp; x < stride; ++x)
                QCOMPARE(scan[y * stride + x], uchar(0xAB));
        }
        // Pixel (20, 20), inside the square.
        const uchar* square = scan + 20 * stride + 20 * bpp;
        // Pixel (150, 50), plain paper.
        const uchar* paper = scan + 50 * stride + 150 * bpp;
        // Only colour bytes are compared; the fourth byte of BGRx is left unchecked.
        for (int c = 0; c < qMin(bpp, 3); ++c) {
            QVERIFY(square[c] < 64);
            QCOMPARE(paper[c], uchar(0xFF));
        }
        // With BGRA the square must also be fully opaque.
        if (bpp == 4)
            QCOMPARE(square[3], uchar(0xFF));
    }

    void createRefuses_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("stride");
        QTest::newRow("no width") << 0 << 10 << FPDFBitmap_Gray << 10;
        QTest::newRow("negative height") << 10 << -1 << FPDFBitmap_Gray << 10;
        // Ten BGR pixels need 30 bytes, one more than the stride.
        QTest::newRow("stride below a row") << 10 << 10 << FPDFBitmap_BGR << 29;
        // 120000 × 20000 bytes is 2.4 × 10^9, beyond 2^31 − 1.
        QTest::newRow("above 2^31 - 1 bytes") << 40000 << 20000 << FPDFBitmap_BGR << 120000;
        QTest::newRow("unknown format") << 10 << 10 << 7 << 40;
    }
    void createRefuses()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, format);
        QFETCH(int, stride);
        uchar pixel[4] = {};
        // Each row must make FPDFBitmap_CreateEx return null, so the wrapped handle tests false.
        QVERIFY(!PdfBitmap(FPDFBitmap_CreateEx(width, height, format, pixel, stride)));
    }

    void fillRectClipsAndConverts()
    {
        QImage gray(10, 10, QImage::Format_Grayscale8);
        gray.fill(7);
        PdfBitmap grayBitmap(FPDFBitmap_CreateEx(10, 10, FPDFBitmap_Gray, gray.bits(), int(gray.bytesPerLine())));
        // The 8 × 8 rectangle at (−5, −5) is clipped to pixels 0..2, so (2, 2) turns red and (3,
        // 3) keeps 7.
        QVERIFY(FPDFBitmap_FillRect(grayBitmap.get(), -5, -5, 8, 8, 0xFFFF0000));
        // 76 is 0.299 × 255, rounded down.
        QCOMPARE(qGray(gray.pixel(0, 0)), 76); // luminance of pure red
        QCOMPARE(qGray(gray.pixel(2, 2)), 76);
        QCOMPARE(qGray(gray.pixel(3, 3)), 7);
        // The oversized rectangle is clipped to pixels 8..9.
        QVERIFY(FPDFBitmap_FillRect(grayBitmap.get(), 8, 8, 1000, 1000, 0xFFFFFFFF));
        QCOMPARE(qGray(gray.pixel(9, 9)), 255);

        QImage bgr(4, 4, QImage::Format_BGR888);
        bgr.fill(Qt::black);
        PdfBitmap bgrBitmap(FPDFBitmap_CreateEx(4, 4, FPDFBitmap_BGR, bgr.bits(), int(bgr.bytesPerLine())));
        // The ARGB value splits into red 0x33, green 0x66, blue 0xCC; the 2 × 2 rectangle covers
        // pixels 1..2, leaving (3, 3) black.
        QVERIFY(FPDFBitmap_FillRect(bgrBitmap.get(), 1, 1, 2, 2, 0xFF3366CC));
        QCOMPARE(bgr.pixelColor(1, 1), QColor(0x33, 0x66, 0xCC));
        QCOMPARE(bgr.pixelColor(3, 3), QColor(Qt::black));
    }

    void grayscaleFlag()
    {
        const QByteArray bytes = pdfDocument({squarePage(0, "1 0 0 rg")});
        PdfDocument document = openPdf(bytes);
        PdfPageHandle page = loadPdfPage(document);
        const QColor colour = renderPdfPage(page.get(), 200, 100, false).pixelColor(20, 20);
        QVERIFY(colour.red() > 200 && colour.green() < 50 && colour.blue() < 50);
        const QColor gray =
            renderPdfPage(page.get(), 200, 100, false, 0, FPDF_ANNOT | FPDF_GRAYSCALE).pixelColor(20, 20);
        QCOMPARE(gray.red(), gray.green());
        QCOMPARE(gray.green(), gray.blue());
        QVERIFY(qAbs(gray.red() - 76) < 8);
    }

    void annotationsOnlyWithFlag()
    {
        PdfBuilder pdf;
        const int form = addForm(pdf, PdfBox{0, 0, 20, 20}, "0 g 0 0 20 20 re f");
        PdfPage page = squarePage(0, "1 g"); // the page's own square is white
        // The annotation covers exactly the page's white square, so any dark pixel at (20, 20) can
        // only come from the annotation's appearance.
        page.annots = {pdfAnnotation(PdfBox{60, 120, 80, 140}, form)};
        pdf.addPage(page);
        const QByteArray bytes = pdf.finish();
        PdfDocument document = openPdf(bytes);
        PdfPageHandle loaded = loadPdfPage(document);
        QVERIFY(isDark(renderPdfPage(loaded.get(), 200, 100, true, 0, FPDF_ANNOT), 20, 20));
        // Without FPDF_ANNOT the same spot stays white.
        QVERIFY(isWhite(renderPdfPage(loaded.get(), 200, 100, true, 0, 0), 20, 20));
    }

    // The page lands at start_x/start_y, clipped; pixels outside it keep their value.
    void offsetsClip()
    {
        const QByteArray bytes = pdfDocument({squarePage(0)});
        PdfDocument document = openPdf(bytes);
        PdfPageHandle page = loadPdfPage(document);
        QImage image(230, 120, QImage::Format_Grayscale8);
        image.fill(0x80);
        PdfBitmap bitmap(FPDFBitmap_CreateEx(230, 120, FPDFBitmap_Gray, image.bits(), int(image.bytesPerLine())));
        // The page lands at x 10..209 and y 5..104 of the 230 × 120 bitmap, so (5, 5) and (215,
        // 60) lie outside it and the square moves to pixels 20..40 by 15..35.
        FPDF_RenderPageBitmap(bitmap.get(), page.get(), 10, 5, 200, 100, 0, 0);
        QCOMPARE(qGray(image.pixel(5, 5)), 0x80);
        QCOMPARE(qGray(image.pixel(215, 60)), 0x80);
        QVERIFY(isDark(image, 30, 25));
        QVERIFY(isWhite(image, 150, 60));

        image.fill(0x80);
        // With a negative start the page covers x −15..184 and y −15..84, so the square sits at
        // −5..15; (190, 60) lies right of the page and (100, 90) below it.
        FPDF_RenderPageBitmap(bitmap.get(), page.get(), -15, -15, 200, 100, 0, 0);
        QVERIFY(isDark(image, 5, 5));
        QVERIFY(isWhite(image, 150, 60));
        QCOMPARE(qGray(image.pixel(190, 60)), 0x80);
        QCOMPARE(qGray(image.pixel(100, 90)), 0x80);
    }
};

MARVOLECT_TEST_MAIN(TestPdfiumRender)
#include "tst_pdfium_render.moc"
