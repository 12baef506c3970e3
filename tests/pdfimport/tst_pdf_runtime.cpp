// The PDF runtime: loading libpdfium.so from the program's folder only (through
// a probe program copied into folders of the test's making), the file checks
// and the page count, page loading and the page size limit.

#include "helpers_pdfimport.h"
#include "language/Translation.h"
#include "pdf_fixtures.h"
#include "pdfimport/PdfImport.h"
#include "pdfimport/PdfRuntime.h"
#include "testmain.h"

#include <QProcess>

using namespace marvolect;
using namespace marvolect::testing;

class TestPdfRuntime : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so paths written in a _data function still exist when the
    // test function runs.
    QTemporaryDir m_dir;

    // Returns an empty path when writing fails; fileChecks checks for that before using the path.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        return writeBytes(path, bytes) ? path : QString();
    }

    // The probe's lines, run from a fresh folder holding `library` (if any)
    // as libpdfium.so.
    static QStringList probe(const QString& pdf, const QString& library, const QString& copyLater = {})
    {
        // Created anew for each call and removed on return, after the probe has finished.
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("pdf_probe"));
        // The probe runs from its copy, so this new folder is its program folder, where it looks
        // for libpdfium.so.
        if (!QFile::copy(QStringLiteral(MARVOLECT_PDF_PROBE), program))
            return {QStringLiteral("probe not copied")};
        // With an empty `library` no libpdfium.so is put in the folder.
        if (!library.isEmpty() && !QFile::copy(library, dir.filePath(QStringLiteral("libpdfium.so"))))
            return {QStringLiteral("library not copied")};
        QProcess process;
        QStringList args{pdf};
        // copyLater becomes the probe's second argument; in loadsOnlyTheProgramsOwnLibrary the
        // output then shows two failed loads followed by a page count.
        if (!copyLater.isEmpty())
            args << copyLater;
        process.start(program, args);
        // A timeout after 60 s or a non-zero exit turns into a single line carrying the probe's
        // error output, so the comparison shows it.
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return {QStringLiteral("probe failed: ") + QString::fromLocal8Bit(process.readAllStandardError())};
        // SkipEmptyParts drops the empty piece after the final newline.
        return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Probe lines are a page count, a tab and a message; a failure reads -1 with the translated
    // message, a success such as "3\t" has none.
    static QString failureLine(const char* message) { return QStringLiteral("-1\t") + tx(message); }

private slots:
    // Four folders: none, an empty file, a stub and the real library; each failure repeats on
    // every call, and the real library gives the count of 3 each time.
    void loadsOnlyTheProgramsOwnLibrary()
    {
        const QString pdf = file(QStringLiteral("three.pdf"), pdfWithPageCount(3));
        const QString load = failureLine("Die PDF-Laufzeit konnte aus dem Marvolect-Programmordner nicht geladen werden.");

        // Missing: reported on every call, and found once it is there.
        QCOMPARE(probe(pdf, {}, QStringLiteral(MARVOLECT_PDFIUM_LIBRARY)),
                 QStringList({load, load, QStringLiteral("3\t")}));

        const QString empty = file(QStringLiteral("empty.so"), {});
        QCOMPARE(probe(pdf, empty), QStringList({load, load}));

        const QString incompatible =
            failureLine("Die PDF-Laufzeit ist mit dieser Marvolect-Version nicht kompatibel.");
        QCOMPARE(probe(pdf, QStringLiteral(MARVOLECT_PDFIUM_STUB)), QStringList({incompatible, incompatible}));

        QCOMPARE(probe(pdf, QStringLiteral(MARVOLECT_PDFIUM_LIBRARY)),
                 QStringList({QStringLiteral("3\t"), QStringLiteral("3\t")}));
    }

    void fileChecks_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("error");

        // Messages go through tx, so rows compare against the text in the current program
        // language.
        const QString size = tx("Die PDF-Datei ist leer oder größer als 128 MB.");
        const QString unreadable = tx("Die Datei enthält kein lesbares PDF-Dokument.");
        const QString pages = tx("Das PDF muss zwischen 1 und 2000 Seiten enthalten.");
        const QByteArray one = pdfWithPageCount(1);

        // 2000 pages is the highest count accepted; 2001 gives -1 and the page-range message.
        QTest::newRow("2000 pages") << file(QStringLiteral("2000.pdf"), pdfWithPageCount(2000)) << 2000 << QString();
        QTest::newRow("2001 pages") << file(QStringLiteral("2001.pdf"), pdfWithPageCount(2001)) << -1 << pages;
        // Poppler makes no page object for a page with over 10,000 annotations.
        const auto annotated = [](int count) {
            testing::PdfPage page;
            for (int i = 0; i < count; ++i)
                page.annots.append("/Subtype /Square /Rect [" + QByteArray::number(i % 500) + " 10 " +
                                   QByteArray::number(i % 500 + 5) + " 20]");
            return pdfDocument({page});
        };
        // 10,000 annotations still make a page; 50,000 do not, and the count is -1 with its own
        // message.
        QTest::newRow("10,000 annotations") << file(QStringLiteral("annots.pdf"), annotated(10'000)) << 1 << QString();
        QTest::newRow("50,000 annotations")
            << file(QStringLiteral("annots50k.pdf"), annotated(50'000)) << -1
            << tx("Die erste Seite dieses PDFs enthält mehr als 10.000 Anmerkungen (Kommentare, Formularfelder, "
                  "Links); sie kann weder bearbeitbar noch als Grafik importiert werden.");
        QTest::newRow("empty") << file(QStringLiteral("empty.pdf"), {}) << -1 << size;
        // The first third of a valid one-page file.
        QTest::newRow("cut") << file(QStringLiteral("cut.pdf"), one.left(one.size() / 3)) << -1 << unreadable;
        // The trailer's /Size becomes 2097153, and its old value moves under the /Ignored key.
        QTest::newRow("object numbers beyond the engine's table")
            << file(QStringLiteral("table.pdf"), QByteArray(one).replace("/Size ", "/Size 2097153 /Ignored "))
            << -1 << unreadable;
        QTest::newRow("user password")
            << file(QStringLiteral("user.pdf"), qpdfEncrypted(one, QStringLiteral("u"), QStringLiteral("o"))) << -1
            << tx("Die PDF-Datei ist kennwortgeschützt.");
        // An owner password alone still opens the file; a user password is refused.
        QTest::newRow("owner password only")
            << file(QStringLiteral("owner.pdf"), qpdfEncrypted(one, QString(), QStringLiteral("o"))) << 1 << QString();
        // The missing file reports the system text for ENOENT; the folder reports that it is no
        // ordinary file.
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("none.pdf")) << -1
                                 << tx("Datei konnte nicht gelesen werden. %1").arg(qt_error_string(ENOENT));
        QTest::newRow("folder") << m_dir.path() << -1
                                << tx("Datei konnte nicht gelesen werden. %1").arg(tx("Das ist keine gewöhnliche Datei."));

        // Sparse files: the limit itself reaches the engine, one byte more does not.
        for (const qint64 bytes : {qint64(128) << 20, (qint64(128) << 20) + 1}) {
            // One sparse file per size, 128 MB and one byte more.
            const QString path = m_dir.filePath(QStringLiteral("sparse%1.pdf").arg(bytes));
            QFile sparse(path);
            // resize sets the length without writing data, so the file is sparse and holds only
            // zeros.
            QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(bytes));
            // At 128 MB the size check passes and the zeros are unreadable; one byte more is
            // stopped by the size check first.
            QTest::addRow("%lld bytes", bytes) << path << -1 << (bytes > (128 << 20) ? size : unreadable);
        }
    }

    void fileChecks()
    {
        QFETCH(QString, path);
        QFETCH(int, count);
        QFETCH(QString, error);
        QVERIFY(!path.isEmpty());
        // Preset so that a success must clear the message to an empty string rather than leave it
        // alone.
        QString message = QStringLiteral("stale");
        QCOMPARE(pdfPageCount(path, message), count);
        QCOMPARE(message, error);
    }

    // A page after the first that Poppler makes no page of (over 10,000
    // annotations) ends the pages offered, and says so; asked for, it says
    // why it cannot be imported.
    void laterPageWithTooManyAnnotations()
    {
        marvolect::testing::PdfPage crowded;
        for (int i = 0; i < 12'000; ++i)
            crowded.annots.append("/Subtype /Square /Rect [" + QByteArray::number(i % 500) + " 10 " +
                                  QByteArray::number(i % 500 + 5) + " 20]");
        // A default first page, then the crowded one as page 2.
        const QString path = file(QStringLiteral("crowded.pdf"), pdfDocument({marvolect::testing::PdfPage{}, crowded}));
        const QString later = tx("Ab Seite %1 kann dieses PDF nicht importiert werden: Die Seite enthält mehr als "
                                 "10.000 Anmerkungen (Kommentare, Formularfelder, Links).")
                                  .arg(2);
        QString error = QStringLiteral("stale"), note = QStringLiteral("stale");
        // Only the first page is counted; error stays empty and the note names page 2.
        QCOMPARE(pdfPageCount(path, error, &note), 1);
        QCOMPARE(error, QString());
        QCOMPARE(note, later);
        PdfImportResult result;
        // Index 1 is the crowded page and index 2 lies past it; both fail with the note's text,
        // while index 0 still imports.
        QVERIFY(!importPdfPage(path, 1, true, 36, result, error));
        QCOMPARE(error, later);
        QVERIFY(!importPdfPage(path, 2, true, 36, result, error));
        QCOMPARE(error, later);
        QVERIFY2(importPdfPage(path, 0, true, 36, result, error), qPrintable(error));

        // A file without such a page has no note.
        QCOMPARE(pdfPageCount(file(QStringLiteral("two.pdf"), pdfWithPageCount(2)), error, &note), 2);
        // The note, still holding text from the previous call, is cleared.
        QCOMPARE(note, QString());
    }

    void pagesAndSizes()
    {
        marvolect::testing::PdfPage wide;
        // A page 20000 pt wide is accepted by pageSize; 20000.5 is refused.
        wide.mediaBox = {0, 0, 20000, 100};
        marvolect::testing::PdfPage wider;
        wider.mediaBox = {0, 0, 20000.5, 100};
        const PdfFile pdf(file(QStringLiteral("sizes.pdf"), pdfDocument({wide, wider})));
        QCOMPARE(pdf.pageCount(), 2);

        // Held for the rest of the test, around every direct pageSize and load call on the
        // runtime, including the failing ones.
        const std::lock_guard<std::mutex> guard(pdf.pdfium().mutex);
        QCOMPARE(pageSize(pdf.pdfium(), pdf.load(0).get()), QSizeF(20000, 100));
        try {
            pageSize(pdf.pdfium(), pdf.load(1).get());
            QFAIL("20000.5 points accepted");
        } catch (const PdfFailure& failure) {
            QCOMPARE(failure.message, tx("Die Größe dieser PDF-Seite wird nicht unterstützt."));
        }
        // -1 and 2 both lie outside the two pages, so load throws.
        for (const int index : {-1, 2}) {
            try {
                pdf.load(index);
                QFAIL("page outside the document loaded");
            } catch (const PdfFailure& failure) {
                QCOMPARE(failure.message, tx("Diese PDF-Seite ist nicht vorhanden."));
            }
        }
    }
};

MARVOLECT_TEST_MAIN(TestPdfRuntime)
#include "tst_pdf_runtime.moc"
