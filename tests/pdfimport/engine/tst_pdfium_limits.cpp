// Hard limits of libpdfium.so: each small generated bomb makes FPDF_LoadPage
// return null quickly and without exhausting memory; pages just inside the
// limits still load.

#include "pdf_bombs.h"
#include "pdfium_handles.h"
#include "testmain.h"


using namespace marvolect::testing;


class TestPdfiumLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    void bombs_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("loads");
        for (const PdfBomb& bomb : pdfBombs())
            QTest::newRow(bomb.name) << bomb.bytes << bomb.loads;
    }
    void bombs()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, loads);
        PdfDocument document = openPdf(bytes);
        QVERIFY(document);
        PdfPageHandle page = loadPdfPage(document);
        QCOMPARE(bool(page), loads);
    }

    // A form that draws itself ends; the walk over resources ends too.
    void selfReferencingForm()
    {
        PdfBuilder pdf;
        const int form = pdf.reserve();
        pdf.set(form, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /F " +
                          pdfRef(form) + " >> >> /Length 5 >>\nstream\n/F Do\nendstream");
        pdf.addPage(flatePage("/F Do", "/XObject << /F " + pdfRef(form) + " >>"));
        const QByteArray bytes = pdf.finish();
        PdfDocument document = openPdf(bytes);
        PdfPageHandle page = loadPdfPage(document);
        if (page)
            QVERIFY(!renderPdfPage(page.get(), 100, 140, true).isNull());
    }
};

MARVOLECT_TEST_MAIN(TestPdfiumLimits)
#include "tst_pdfium_limits.moc"
