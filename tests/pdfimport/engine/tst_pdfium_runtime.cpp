// The libpdfium.so copied beside the program, loaded at run time the way the
// program loads it: every interface function resolves, and an A4 page renders
// at 300 dpi into a BGR image with the black square where it belongs.

#include "PdfiumAbi.h"
#include "pdf_fixtures.h"
#include "testmain.h"

#include <QFileInfo>
#include <QLibrary>

#include <cmath>

using namespace marvolect::testing;

// The library is loaded through QLibrary inside the slot, so there are no
// initTestCase/cleanupTestCase hooks here.
class TestPdfiumRuntime : public QObject
{
    Q_OBJECT

private slots:
    void a4At300Dpi()
    {
        const QString path = QStringLiteral(MARVOLECT_PROGRAM_DIR "/libpdfium.so");
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        QLibrary library(path);
        QVERIFY2(library.load(), qPrintable(library.errorString()));

        // The whole interface, resolved by name.
        const char* names[] = {
            "FPDF_InitLibrary", "FPDF_DestroyLibrary", "FPDF_LoadMemDocument", "FPDF_GetLastError",
            "FPDF_CloseDocument", "FPDF_GetPageCount", "FPDF_LoadPage", "FPDF_ClosePage", "FPDF_GetPageWidthF",
            "FPDF_GetPageHeightF", "FPDF_GetPageBoundingBox", "FPDFPage_GetRotation", "FPDFBitmap_CreateEx",
            "FPDFBitmap_Destroy", "FPDFBitmap_FillRect", "FPDF_RenderPageBitmap", "FPDFPage_CountObjects",
            "FPDFPage_GetObject", "FPDFPageObj_GetType", "FPDFPageObj_GetRotatedBounds", "FPDFPageObj_GetMatrix",
            "FPDFPageObj_GetFillColor", "FPDFPageObj_GetStrokeColor", "FPDFPageObj_GetStrokeWidth",
            "FPDFPageObj_GetDashCount", "FPDFPath_GetDrawMode", "FPDFPath_CountSegments", "FPDFPath_GetPathSegment",
            "FPDFPathSegment_GetType", "FPDFPathSegment_GetPoint", "FPDFPathSegment_GetClose", "FPDFText_LoadPage",
            "FPDFText_ClosePage", "FPDFTextObj_GetText", "FPDFTextObj_GetFont", "FPDFTextObj_GetFontSize",
            "FPDFTextObj_GetTextRenderMode", "FPDFFont_GetFamilyName", "FPDFFont_GetBaseFontName",
            "FPDFFont_GetWeight", "FPDFFont_GetFlags", "FPDFFont_GetIsEmbedded", "FPDFFont_GetFontData",
            "FPDFPageObj_GetClipPath", "FPDFClipPath_CountPaths", "FPDFPage_GetAnnotCount",
            "FPDFClipPath_CountPathSegments", "FPDFClipPath_GetPathSegment"};
        // Pins the list at 48 names, so a name added or dropped shows up as a failure.
        QCOMPARE(std::size(names), size_t(48));
        for (const char* name : names)
            QVERIFY2(library.resolve(name) != nullptr, name);

        // Each pointer takes its type from the declaration in PdfiumAbi.h, so the calls below are
        // checked against those prototypes when compiled.
        auto init = reinterpret_cast<decltype(&FPDF_InitLibrary)>(library.resolve("FPDF_InitLibrary"));
        auto destroy = reinterpret_cast<decltype(&FPDF_DestroyLibrary)>(library.resolve("FPDF_DestroyLibrary"));
        auto loadDocument = reinterpret_cast<decltype(&FPDF_LoadMemDocument)>(library.resolve("FPDF_LoadMemDocument"));
        auto closeDocument = reinterpret_cast<decltype(&FPDF_CloseDocument)>(library.resolve("FPDF_CloseDocument"));
        auto loadPage = reinterpret_cast<decltype(&FPDF_LoadPage)>(library.resolve("FPDF_LoadPage"));
        auto closePage = reinterpret_cast<decltype(&FPDF_ClosePage)>(library.resolve("FPDF_ClosePage"));
        auto width = reinterpret_cast<decltype(&FPDF_GetPageWidthF)>(library.resolve("FPDF_GetPageWidthF"));
        auto height = reinterpret_cast<decltype(&FPDF_GetPageHeightF)>(library.resolve("FPDF_GetPageHeightF"));
        auto createBitmap = reinterpret_cast<decltype(&FPDFBitmap_CreateEx)>(library.resolve("FPDFBitmap_CreateEx"));
        auto destroyBitmap = reinterpret_cast<decltype(&FPDFBitmap_Destroy)>(library.resolve("FPDFBitmap_Destroy"));
        auto fill = reinterpret_cast<decltype(&FPDFBitmap_FillRect)>(library.resolve("FPDFBitmap_FillRect"));
        auto render = reinterpret_cast<decltype(&FPDF_RenderPageBitmap)>(library.resolve("FPDF_RenderPageBitmap"));

        // A4 with a 72 pt black square 72 pt from the left and top edges.
        PdfPage a4;
        // The square spans x 72..144 and y 697.89..769.89; the default page is 841.89 pt high, so
        // its top edge is 72 pt below the page top.
        a4.content = "0 g 72 697.89 72 72 re f";
        const QByteArray bytes = pdfDocument({a4});

        // Initialisation comes before any other call, and destroy runs only after the bitmap, page
        // and document are closed.
        init();
        FPDF_DOCUMENT document = loadDocument(bytes.constData(), int(bytes.size()), nullptr);
        QVERIFY(document);
        FPDF_PAGE page = loadPage(document, 0);
        QVERIFY(page);
        // 595.28 × 300 / 72 = 2480.33, rounded up to 2481; 841.89 × 300 / 72 = 3507.875 gives
        // 3508.
        const int pw = int(std::ceil(width(page) * 300.0 / 72.0));
        const int ph = int(std::ceil(height(page) * 300.0 / 72.0));
        QCOMPARE(pw, 2481);
        QCOMPARE(ph, 3508);
        QImage image(pw, ph, QImage::Format_BGR888);
        // The stride comes from QImage, whose rows are padded to 4 bytes: 2481 × 3 = 7443 becomes
        // 7444, and pdfium must step rows by that.
        FPDF_BITMAP bitmap = createBitmap(pw, ph, FPDFBitmap_BGR, image.bits(), int(image.bytesPerLine()));
        QVERIFY(bitmap);
        // The bitmap starts white, so the paper pixels can be compared with Qt::white below.
        QVERIFY(fill(bitmap, 0, 0, pw, ph, 0xFFFFFFFF));
        render(bitmap, page, 0, 0, pw, ph, 0, FPDF_ANNOT | FPDF_RENDER_LIMITEDIMAGECACHE);
        // The pixels belong to the QImage, so they are still readable after the bitmap and the
        // library are released.
        destroyBitmap(bitmap);
        closePage(page);
        closeDocument(document);
        destroy();

        // The square spans 300..600 pixels in both directions.
        QCOMPARE(image.pixelColor(450, 450), QColor(Qt::black));
        // Just inside the square's lower-left corner.
        QCOMPARE(image.pixelColor(305, 595), QColor(Qt::black));
        // Just left of the square.
        QCOMPARE(image.pixelColor(290, 450), QColor(Qt::white));
        // Just below the square.
        QCOMPARE(image.pixelColor(450, 610), QColor(Qt::white));
        // The far corner is paper.
        QCOMPARE(image.pixelColor(pw - 1, ph - 1), QColor(Qt::white));
    }
};

MARVOLECT_TEST_MAIN(TestPdfiumRuntime)
#include "tst_pdfium_runtime.moc"
