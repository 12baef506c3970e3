// Hard limits of libpdfium.so: each small generated bomb makes FPDF_LoadPage
// return null quickly and without exhausting memory; pages just inside the
// limits still load.

#include "pdf_bombs.h"
#include "pdfium_handles.h"
#include "testmain.h"

#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

using namespace marvolect::testing;

namespace {

// What the process writes to its standard error while `work` runs.
template<typename Work>
QByteArray standardErrorOf(Work work)
{
    QTemporaryFile capture;
    if (!capture.open())
        return "capture file not opened";
    std::fflush(stderr);
    const int kept = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    work();
    std::fflush(stderr);
    ::dup2(kept, STDERR_FILENO);
    ::close(kept);
    capture.seek(0);
    return capture.readAll();
}

// An image whose one row holds more bits than an int counts, within the
// pixel limit.
QByteArray withOverlongRow()
{
    PdfBuilder pdf;
    const int image = pdf.addStream("/Type /XObject /Subtype /Image /Width 268435456 /Height 1 "
                                    "/ColorSpace /DeviceCMYK /BitsPerComponent 16",
                                    QByteArray(1000, '\x80'), true);
    pdf.addPage(flatePage("q 100 0 0 100 10 10 cm /Im Do Q", "/XObject << /Im " + pdfRef(image) + " >>"));
    return pdf.finish();
}

} // namespace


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

    // Damaged and hostile files are refused or drawn without a word on the
    // program's standard error: Poppler's complaints stay inside the engine.
    void quietOnStandardError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        PdfPage page;
        page.content = "0 0 m 100 100 l S";
        const QByteArray whole = pdfDocument({page});
        QTest::newRow("cut at two thirds") << whole.left(whole.size() * 2 / 3);
        QTest::newRow("row longer than an int counts") << withOverlongRow();
        QTest::newRow("unknown operators and a broken image")
            << onePage("1 2 3 frobnicate /Nope Do q 10 0 0 10 0 0 cm BI /W 4 /H 4 /CS /Q /BPC 3 ID \x01 EI Q");
    }
    void quietOnStandardError()
    {
        QFETCH(QByteArray, bytes);
        const QByteArray written = standardErrorOf([&bytes] {
            PdfDocument document = openPdf(bytes);
            if (PdfPageHandle page = document ? loadPdfPage(document) : PdfPageHandle())
                renderPdfPage(page.get(), 100, 140, false);
        });
        QVERIFY2(written.isEmpty(), written.constData());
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
