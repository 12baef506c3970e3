// Documents and pages of libpdfium.so: opening, failures, passwords, sizes,
// boxes, rotation and annotations.

#include "pdf_fixtures.h"
#include "pdfium_handles.h"
#include "testmain.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace marvolect::testing;

// Registers PdfBox with Qt's metatype system so that QTest::addColumn<PdfBox> and QFETCH can carry
// boxes through the data rows of boxesAndRotation.
Q_DECLARE_METATYPE(marvolect::testing::PdfBox)

class TestPdfiumDocuments : public QObject
{
    Q_OBJECT

private:
    // The file encrypted by qpdf (AES-256) with the given passwords.
    static QByteArray encrypted(const QByteArray& plain, const QString& user, const QString& owner)
    {
        // The directory and both files inside it are removed when dir goes out of scope, so the
        // locked bytes must be read back before the function returns.
        QTemporaryDir dir;
        QFile in(dir.filePath(QStringLiteral("plain.pdf")));
        // A failed open or a short write returns an empty array, and passwords treats an empty
        // result as a failure.
        if (!in.open(QIODevice::WriteOnly) || in.write(plain) != plain.size())
            return {};
        // Closing flushes the plain file to disk before qpdf reads it by name.
        in.close();
        const QString out = dir.filePath(QStringLiteral("locked.pdf"));
        QProcess qpdf;
        // The "--" ends qpdf's encryption options ahead of the input and output names; an empty
        // user password, as passed for ownerOnly, yields a file that opens without any password.
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QStringLiteral("--user-password=") + user,
                                            QStringLiteral("--owner-password=") + owner, QStringLiteral("--bits=256"),
                                            QStringLiteral("--"), in.fileName(), out});
        // Waits at most 30,000 ms. A timeout, a process that never started or a nonzero exit code
        // logs qpdf's standard error and returns an empty array.
        if (!qpdf.waitForFinished(30000) || qpdf.exitCode() != 0) {
            qWarning() << "qpdf failed:" << qpdf.readAllStandardError();
            return {};
        }
        QFile result(out);
        return result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
    }

private slots:
    // The library is initialised once before the first test and destroyed after the last, so every
    // slot in between runs against one live library.
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    void pageCountAndIndexes()
    {
        const QByteArray bytes = pdfWithPageCount(3);
        PdfDocument document = openPdf(bytes);
        QVERIFY(document);
        // The last error is checked right after a successful open, so a success must leave it at
        // FPDF_ERR_SUCCESS.
        QCOMPARE(FPDF_GetLastError(), FPDF_ERR_SUCCESS);
        QCOMPARE(FPDF_GetPageCount(document.get()), 3);
        QVERIFY(loadPdfPage(document, 0));
        QVERIFY(loadPdfPage(document, 2));
        // Valid indexes run from 0 to count - 1, so with 3 pages index 3 and index -1 must both
        // yield a null page.
        QVERIFY(!loadPdfPage(document, 3));
        QVERIFY(!loadPdfPage(document, -1));
    }

    void brokenFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        PdfPage page;
        page.content = "0 0 m 100 100 l S";
        const QByteArray whole = pdfDocument({page});
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a PDF") << QByteArray("Lieferschein, kein PDF\n").repeated(20);
        // Keeps the first third of a valid one-page file; for a 900-byte file that is the first
        // 300 bytes.
        QTest::newRow("cut at a third") << whole.left(whole.size() / 3);
        QTest::newRow("header only") << QByteArray("%PDF-1.7\n");
    }
    void brokenFiles()
    {
        QFETCH(QByteArray, bytes);
        const char empty = 0;
        // Calls FPDF_LoadMemDocument directly with no password. For the empty row it passes the
        // address of a local byte, so the call gets a non-null pointer together with a length of
        // 0.
        PdfDocument document(FPDF_LoadMemDocument(bytes.isEmpty() ? &empty : bytes.constData(), int(bytes.size()), nullptr));
        QVERIFY(!document);
        // Every row, including the empty one, must report FPDF_ERR_FORMAT rather than any other
        // error code.
        QCOMPARE(FPDF_GetLastError(), FPDF_ERR_FORMAT);
    }

    // Poppler keeps a table entry for every object number up to the largest a
    // file names: numbers beyond what the file can hold (1 per 20 bytes, at
    // least 65,536) are refused before Poppler reads them, wherever they
    // stand; numbers at the limit still open.
    void tableSizes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("opens");
        // 65,536 is the smallest limit any file gets, and 65,537 is the first number past it.
        const QByteArray limit = QByteArray::number(65536);
        const QByteArray beyond = QByteArray::number(65537);
        const QByteArray sound = pdfWithPageCount(1);
        // The same file with its table offset lost: Poppler rebuilds the table
        // from the "num gen obj" lines it finds.
        const auto rebuilt = [&](const QByteArray& inserted) {
            QByteArray bytes = sound;
            // The inserted text goes just before the xref keyword, among the body objects.
            // Everything from the last "startxref" on is replaced with an offset of 9, which does
            // not point at the table.
            bytes.insert(bytes.indexOf("xref\n"), inserted);
            return bytes.left(bytes.lastIndexOf("startxref")) + "startxref\n9\n%%EOF\n";
        };
        const auto trailerSize = [&](const QByteArray& value) {
            QByteArray bytes = sound;
            // The offset 6 skips "/Size ", and the value's digits run up to the next space. With
            // "/Size 12 /Root", at points to "1" and two characters are replaced by value.
            const qsizetype at = bytes.indexOf("/Size ") + 6;
            return bytes.replace(at, bytes.indexOf(' ', at) - at, value);
        };
        // Adds an object numbered 99, far below the limit, so only the dictionary inside it
        // decides whether the row opens.
        const auto appended = [&](const QByteArray& object) { return sound + "99 0 obj\n" + object + "\nendobj\n"; };

        QTest::newRow("rebuilt object at the limit") << rebuilt(limit + " 0 obj\nnull\nendobj\n") << true;
        QTest::newRow("rebuilt object beyond") << rebuilt(beyond + " 0 obj\nnull\nendobj\n") << false;
        // The header follows an endobj on the same line and must still be found.
        QTest::newRow("rebuilt object after endobj") << rebuilt("endobj " + beyond + " 0 obj null endobj\n") << false;
        // A line is read 255 bytes at a time: the number ends one piece, the
        // rest of the header starts the next.
        QTest::newRow("rebuilt object across the line limit")
            << rebuilt(QByteArray(244, 'A') + "endobj" + beyond + "0 obj null endobj\n") << false;
        // A number followed by "0 R" is a reference, not an object header, so it does not count
        // toward the table size and the file opens.
        QTest::newRow("rebuilt number without obj") << rebuilt(beyond + " 0 R\n") << true;
        QTest::newRow("trailer size at the limit") << trailerSize(limit) << true;
        QTest::newRow("trailer size beyond") << trailerSize(beyond) << false;
        // A comment between /Size and its value does not hide the value.
        QTest::newRow("trailer size behind a comment") << trailerSize("% size\n" + beyond) << false;
        QTest::newRow("escaped size name") << appended("<< /S#69ze " + beyond + " >>") << false;
        // A cross-reference stream whose /Index has a subsection starting at 65,536 is expected to
        // be refused.
        QTest::newRow("stream index beyond") << appended("<< /Type /XRef /Index [0 5 " + limit + " 1] >>") << false;
        // Inserts a subsection "65536 1" holding one free entry in front of the table's original
        // section, which starts at 0.
        QTest::newRow("table section beyond")
            << QByteArray(sound).replace("xref\n0 ", "xref\n" + limit + " 1\n0000000000 65535 f \n0 ") << false;
        // A file of 3 MB may name 150,000 objects.
        const QByteArray padding = "%" + QByteArray(3'000'000, 'x') + "\n";
        QTest::newRow("large file, object it can hold") << rebuilt(padding + "150000 0 obj\nnull\nendobj\n") << true;
        QTest::newRow("large file, object beyond") << rebuilt(padding + "150051 0 obj\nnull\nendobj\n") << false;
        // This /Size sits in an embedded file's parameters, not in a trailer, so the 50,000,000
        // must not affect the table and the file opens.
        QTest::newRow("embedded file length")
            << appended("<< /Type /EmbeddedFile /Params << /ModDate (D:20260101) /Size 50000000 >> >>") << true;
    }
    void tableSizes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, opens);
        PdfDocument document = openPdf(bytes);
        QCOMPARE(bool(document), opens);
        // Files that open must also load their first page; refused files must report a format
        // error rather than a password or other error.
        if (opens)
            QVERIFY(loadPdfPage(document));
        else
            QCOMPARE(FPDF_GetLastError(), FPDF_ERR_FORMAT);
    }

    // Found by the page fuzzer: a damaged 2 KB file naming object 9,999,912
    // took Poppler half a minute of table rebuilds.
    void fuzzedTableRebuild()
    {
        // MARVOLECT_SOURCE_DIR is a string literal, joined to the relative path by literal
        // concatenation.
        QFile file(QStringLiteral(MARVOLECT_SOURCE_DIR "/tests/pdfimport/engine/fixtures/rebuilt-object-9999912.pdf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!openPdf(file.readAll()));
        QCOMPARE(FPDF_GetLastError(), FPDF_ERR_FORMAT);
    }

    void passwords()
    {
        const QByteArray plain = pdfWithPageCount(2);
        const QByteArray userLocked = encrypted(plain, QStringLiteral("geheim"), QStringLiteral("chef"));
        const QByteArray ownerOnly = encrypted(plain, QString(), QStringLiteral("chef"));
        // A failed qpdf run makes this check fail; the test is not skipped.
        QVERIFY(!userLocked.isEmpty() && !ownerOnly.isEmpty());

        // Both a missing and a wrong user password must report FPDF_ERR_PASSWORD, not a format
        // error.
        QVERIFY(!openPdf(userLocked));
        QCOMPARE(FPDF_GetLastError(), FPDF_ERR_PASSWORD);
        QVERIFY(!openPdf(userLocked, "falsch"));
        QCOMPARE(FPDF_GetLastError(), FPDF_ERR_PASSWORD);
        PdfDocument unlocked = openPdf(userLocked, "geheim");
        QVERIFY(unlocked);
        QCOMPARE(FPDF_GetPageCount(unlocked.get()), 2);

        // With an empty user password the file opens with no password, and the page with index 1
        // (the second of two) loads.
        PdfDocument open = openPdf(ownerOnly);
        QVERIFY(open);
        QCOMPARE(FPDF_GetPageCount(open.get()), 2);
        QVERIFY(loadPdfPage(open, 1));
    }

    // Crop box (clipped to the media box) as displayed; the bounding box in user space.
    void boxesAndRotation_data()
    {
        QTest::addColumn<int>("rotate");
        QTest::addColumn<PdfBox>("media");
        QTest::addColumn<PdfBox>("crop");
        QTest::addColumn<float>("width");
        QTest::addColumn<float>("height");
        QTest::addColumn<PdfBox>("bounds");
        QTest::addColumn<int>("turns");
        const PdfBox media{10, 20, 310, 420};
        const PdfBox crop{30, 50, 230, 350};
        // Width and height are the crop box size of 200 by 300, swapped for quarter turns. The
        // bounds stay the unrotated crop box, and turns is the rotation divided by 90 after
        // reduction modulo 360: -90 gives 3, 450 gives 1.
        QTest::newRow("0") << 0 << media << crop << 200.f << 300.f << crop << 0;
        QTest::newRow("90") << 90 << media << crop << 300.f << 200.f << crop << 1;
        QTest::newRow("180") << 180 << media << crop << 200.f << 300.f << crop << 2;
        QTest::newRow("270") << 270 << media << crop << 300.f << 200.f << crop << 3;
        QTest::newRow("-90") << -90 << media << crop << 300.f << 200.f << crop << 3;
        QTest::newRow("450") << 450 << media << crop << 300.f << 200.f << crop << 1;
        // The crop box clipped to the media box is {10, 20, 310, 300}, which gives a width of 310
        // - 10 = 300 and a height of 300 - 20 = 280.
        QTest::newRow("crop beyond media") << 0 << media << PdfBox{0, 0, 1000, 300} << 300.f << 280.f
                                           << PdfBox{10, 20, 310, 300} << 0;
        // With empty boxes the page is expected to measure 595.28 by 841.89 points, and its
        // bounding box to be all zero.
        QTest::newRow("A4 without crop") << 0 << PdfBox{} << PdfBox{} << 595.28f << 841.89f << PdfBox{} << 0;
    }
    void boxesAndRotation()
    {
        QFETCH(int, rotate);
        QFETCH(PdfBox, media);
        QFETCH(PdfBox, crop);
        QFETCH(float, width);
        QFETCH(float, height);
        QFETCH(PdfBox, bounds);
        QFETCH(int, turns);
        PdfPage pageDescription;
        pageDescription.mediaBox = media;
        pageDescription.cropBox = crop;
        pageDescription.rotate = rotate;
        const QByteArray bytes = pdfDocument({pageDescription});
        PdfDocument document = openPdf(bytes);
        PdfPageHandle page = loadPdfPage(document);
        QVERIFY(page);
        // QCOMPARE on floats uses a fuzzy comparison, so small rounding differences in the
        // reported size still pass.
        QCOMPARE(FPDF_GetPageWidthF(page.get()), width);
        QCOMPARE(FPDF_GetPageHeightF(page.get()), height);
        QCOMPARE(FPDFPage_GetRotation(page.get()), turns);
        // Value-initialised so that any field the call leaves unset reads as zero.
        FS_RECTF box{};
        QVERIFY(FPDF_GetPageBoundingBox(page.get(), &box));
        QCOMPARE(box.left, float(bounds.x1));
        QCOMPARE(box.bottom, float(bounds.y1));
        QCOMPARE(box.right, float(bounds.x2));
        QCOMPARE(box.top, float(bounds.y2));
    }

    void annotations()
    {
        PdfBuilder pdf;
        const int form = addForm(pdf, PdfBox{0, 0, 10, 10}, "0 g 0 0 10 10 re f");
        PdfPage page;
        // Both annotations share one appearance form, and a count is kept per page: the second
        // page, which has none, must report 0.
        page.annots = {pdfAnnotation(PdfBox{10, 10, 20, 20}, form), pdfAnnotation(PdfBox{30, 30, 40, 40}, form)};
        pdf.addPage(page);
        pdf.addPage(PdfPage{});
        const QByteArray bytes = pdf.finish();
        PdfDocument document = openPdf(bytes);
        // The temporary page handle returned by loadPdfPage lives until the end of this full
        // expression, which covers the count call.
        QCOMPARE(FPDFPage_GetAnnotCount(loadPdfPage(document, 0).get()), 2);
        QCOMPARE(FPDFPage_GetAnnotCount(loadPdfPage(document, 1).get()), 0);
    }
};

MARVOLECT_TEST_MAIN(TestPdfiumDocuments)
#include "tst_pdfium_documents.moc"
