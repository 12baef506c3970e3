// Our own label PDFs read back: Qt's PDF writer puts every object under the
// page rectangle clip (and fitted texts under their box too), writes one
// text object per glyph and spaces as U+0009.

#include "helpers_pdfimport.h"
#include "pdfimport/PdfContent.h"
#include "testmain.h"

#include "document/EtkFile.h"

using namespace marvolect;

namespace {

PdfPage exported(EtkDocument document)
{
    QString error;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("label.pdf"));
    if (!testing::writeLabelPdf(std::move(document), path, error))
        return {};
    const PdfFile file(path);
    return file.content(0);
}

} // namespace

class TestPdfLabelExport : public QObject
{
    Q_OBJECT

private slots:
    void sampleTexts()
    {
        EtkDocument document;
        QString error;
        QVERIFY2(loadEtk(QStringLiteral(MARVOLECT_SOURCE_DIR "/examples/sample.etk"), document, error), qPrintable(error));
        const PdfPage page = exported(std::move(document));
        QStringList texts;
        for (const PdfText& text : page.texts)
            texts << text.text;
        // Painted last to first: the barcodes' captions come before the two
        // label texts, each of which reads back as one run.
        QVERIFY2(texts.size() >= 2, qPrintable(texts.join(u'|')));
        QCOMPARE(texts.mid(texts.size() - 2), QStringList({QStringLiteral("Nr. 0001"), QStringLiteral("Marvolect Vyx Versand")}));
        QVERIFY(texts.contains(QStringLiteral("MV-2026-0001")));
        const PdfText& title = page.texts.back();
        QVERIFY(title.bold);
        // 100 x 60 mm: the title starts 5 mm from the left edge.
        QVERIFY(qAbs(title.x - 5 * 72 / 25.4) < 1.5);
        // Only the frame with its rounded corners is left out.
        QCOMPARE(page.skipped, 1);
        QVERIFY(!page.rects.empty()); // the bars of the barcodes
    }

    void filledRectangle()
    {
        EtkDocument document = newEtkDocument();
        document.objects = {testing::blackRectangle(10, 10, 40, 20)};
        const PdfPage page = exported(std::move(document));
        QCOMPARE(page.rects.size(), size_t(1));
        const PdfRect& rect = page.rects.front();
        QVERIFY(rect.filled);
        const double mm = 72 / 25.4;
        QVERIFY2(qAbs(rect.x - 10 * mm) < 0.5 && qAbs(rect.y - 10 * mm) < 0.5 && qAbs(rect.width - 40 * mm) < 0.5 &&
                     qAbs(rect.height - 20 * mm) < 0.5,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(rect.x).arg(rect.y).arg(rect.width).arg(rect.height)));
        QCOMPARE(page.skipped, 0);
    }
};

MARVOLECT_TEST_MAIN(TestPdfLabelExport)
#include "tst_pdf_label_export.moc"
