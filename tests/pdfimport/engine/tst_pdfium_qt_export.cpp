// The objects libpdfium.so lists for a label PDF that Qt's PDF writer made:
// the shipped sample label exported by LabelRenderer::writePdf.

#include "pdfium_handles.h"
#include "testmain.h"

#include "document/EtkFile.h"
#include "render/LabelRenderer.h"
#include "values/LabelVariables.h"

#include <QTemporaryDir>

using namespace marvolect;
using namespace marvolect::testing;

// Loads the sample label as written by LabelRenderer::writePdf into pdfium and checks, object by
// object, the clip and the text that pdfium reports for Qt's output.
class TestPdfiumQtExport : public QObject
{
    Q_OBJECT

private slots:
    // The library is set up once for the whole class and torn down after the last slot, so every
    // pdfium call in a slot runs between the two.
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    void sampleLabel()
    {
        EtkDocument document;
        QString error;
        QVERIFY2(loadEtk(QStringLiteral(MARVOLECT_SOURCE_DIR "/examples/sample.etk"), document, error), qPrintable(error));
        LabelVariableOptions options;
        // Variables are resolved before rendering, as writeLabelPdf does, so the PDF holds the
        // text the program would print.
        QVERIFY2(resolveLabelVariables(document, error, options), qPrintable(error));
        // The document is moved into the renderer and is not touched again after this.
        LabelRenderer renderer(std::move(document));
        QVERIFY2(renderer.prepare(error, LabelRenderer::Print), qPrintable(error));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sample.pdf"));
        QVERIFY2(renderer.writePdf(path, error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();

        PdfDocument pdf = openPdf(bytes);
        PdfPageHandle page = loadPdfPage(pdf);
        QVERIFY(page);
        // Qt writes one text object per glyph, its space glyph reads as
        // U+0009, and everything is drawn under the page rectangle clip.
        PdfTextPage textPage(FPDFText_LoadPage(page.get()));
        QString text;
        const int count = FPDFPage_CountObjects(page.get());
        QVERIFY(count > 0);
        const QRectF pageRect(0, 0, FPDF_GetPageWidthF(page.get()), FPDF_GetPageHeightF(page.get()));
        for (int i = 0; i < count; ++i) {
            FPDF_PAGEOBJECT object = FPDFPage_GetObject(page.get(), i);
            FPDF_CLIPPATH clip = FPDFPageObj_GetClipPath(object);
            // Every object needs at least one clip path; only path 0 is measured below.
            QVERIFY(FPDFClipPath_CountPaths(clip) >= 1);
            QRectF first;
            for (int k = 0; k < FPDFClipPath_CountPathSegments(clip, 0); ++k) {
                float x = 0, y = 0;
                FPDFPathSegment_GetPoint(FPDFClipPath_GetPathSegment(clip, 0, k), &x, &y);
                // Each point becomes a tiny rectangle because QRectF's union skips null
                // (zero-size) rectangles, so bare points would add nothing to the bounds.
                first |= QRectF(QPointF(x, y), QSizeF(0.001, 0.001));
            }
            // Only the clip's width and height are compared with the page, within 1 pt; where the
            // clip sits is not checked.
            QVERIFY2(qAbs(first.width() - pageRect.width()) < 1 && qAbs(first.height() - pageRect.height()) < 1,
                     qPrintable(QStringLiteral("object %1").arg(i)));
            if (FPDFPageObj_GetType(object) != FPDF_PAGEOBJ_TEXT)
                continue;
            FPDF_WCHAR glyph[2] = {};
            // The returned length counts bytes including the terminator: one UTF-16 unit plus the
            // NUL is 4, which proves each text object holds exactly one glyph.
            QCOMPARE(FPDFTextObj_GetText(object, textPage.get(), glyph, sizeof glyph), 4ul);
            text += QChar(glyph[0]);
        }
        // Glyphs are joined in object order, so the two words come out separated by a tab.
        QVERIFY2(text.contains(QStringLiteral("Marvolect\tVyx")), qPrintable(text));
        QVERIFY(!text.contains(QLatin1Char(' ')));
    }
};

MARVOLECT_TEST_MAIN(TestPdfiumQtExport)
#include "tst_pdfium_qt_export.moc"
