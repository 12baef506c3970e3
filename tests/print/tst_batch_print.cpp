// Batch print from the command line on a private cupsd: to a queue, into a
// printer-driver output file, database records into a print PDF, and the
// failures that end it before any job reaches a queue.

#include "cups_fixtures.h"
#include "document/EtkFile.h"
#include "print_fixtures.h"
#include "sheet_fixtures.h"
#include "testmain.h"

#include <ZXing/ReadBarcode.h>

#include <QImage>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(MARVOLECT_EXECUTABLE), arguments);
    Run result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The Code 128 value in one cell of a 300 dpi A4 sheet of 3 x 8 labels.
QString cellCode(const QImage& page, int column, int row)
{
    const double pixelsPerMm = 300 / 25.4;
    const QImage cell = page.copy(QRectF(column * 70 * pixelsPerMm, row * 37 * pixelsPerMm, 70 * pixelsPerMm,
                                         37 * pixelsPerMm)
                                      .toRect());
    const ZXing::ImageView view(cell.constBits(), cell.width(), cell.height(), ZXing::ImageFormat::Lum,
                                int(cell.bytesPerLine()));
    return QString::fromStdString(ZXing::ReadBarcode(view).text());
}

} // namespace

class TestBatchPrint : public QObject
{
    Q_OBJECT

    CupsServer m_server;
    QTemporaryDir m_dir;
    QString m_label; // a counter label

    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(m_server.start(error), qPrintable(error));
        EtkDocument document = gridLabel();
        document.objects = {counterObject(QStringLiteral("0001"))};
        m_label = path(QStringLiteral("zaehler.etk"));
        QVERIFY2(saveEtk(m_label, document, error), qPrintable(error));
    }

    void toQueue()
    {
        const QList<int> before = queueJobs(QStringLiteral("thermal"));
        const Run result = run({m_label, QStringLiteral("--printer"), QStringLiteral("thermal"),
                                QStringLiteral("--copies"), QStringLiteral("2")});
        QCOMPARE(result.err, QString());
        QCOMPARE(result.out, QStringLiteral("2 Seite(n) ausgegeben.\n"));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(queueJobs(QStringLiteral("thermal")).size(), before.size() + 1);
    }

    void driverFile()
    {
        const QString file = path(QStringLiteral("etikett.prn"));
        const QList<int> before = queueJobs();
        const Run result = run({m_label, QStringLiteral("--printer"), QStringLiteral("thermal"),
                                QStringLiteral("--printer-output"), file, QStringLiteral("--copies"),
                                QStringLiteral("3")});
        QCOMPARE(result.err, QString());
        QCOMPARE(result.out, QStringLiteral("3 Seite(n) ausgegeben.\n"));
        QCOMPARE(result.exitCode, 0);
        QFile zpl(file);
        QVERIFY(zpl.open(QIODevice::ReadOnly));
        const QByteArray bytes = zpl.readAll();
        QVERIFY2(bytes.startsWith("~DG"), bytes.left(40).constData());
        QCOMPARE(bytes.count("^XG"), 3);
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".marvolect-druck-*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
        QCOMPARE(queueJobs(), before);
    }

    void failuresBeforeAnyJob_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        const QString existing = path(QStringLiteral("vorhanden.prn"));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("alt") == 3);
        const QString newFile = QStringLiteral("Die Druckdatei muss neu sein und in einem vorhandenen Verzeichnis liegen.");
        QTest::newRow("unknown printer") << QStringList{m_label, QStringLiteral("--printer"), QStringLiteral("nosuch")}
                                         << QStringLiteral("Drucker nicht gefunden. nosuch");
        QTest::newRow("existing driver file")
            << QStringList{m_label, QStringLiteral("--printer"), QStringLiteral("thermal"),
                           QStringLiteral("--printer-output"), existing}
            << newFile;
        QTest::newRow("driver file in a missing folder")
            << QStringList{m_label, QStringLiteral("--printer"), QStringLiteral("thermal"),
                           QStringLiteral("--printer-output"), path(QStringLiteral("fehlt/etikett.prn"))}
            << newFile;
        QTest::newRow("driver file of a queue without driver")
            << QStringList{m_label, QStringLiteral("--printer"), QStringLiteral("raw"),
                           QStringLiteral("--printer-output"), path(QStringLiteral("roh.prn"))}
            << QStringLiteral("Für den Drucker „raw“ kann keine Druckertreiberdatei erzeugt werden.");
    }

    void failuresBeforeAnyJob()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const QList<int> before = queueJobs();
        const Run result = run(arguments);
        QCOMPARE(result.err, error + u'\n');
        QCOMPARE(result.out, QString());
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(queueJobs(), before);
        QFile existing(path(QStringLiteral("vorhanden.prn")));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("alt"));
        QVERIFY(!QFile::exists(path(QStringLiteral("roh.prn"))));
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".marvolect-druck-*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
    }

    // Records 9 to 24 fill one sheet in their order.
    void recordsIntoPrintPdf()
    {
        QString error;
        const QString database = path(QStringLiteral("artikel.db"));
        QVERIFY2(writeRecordTable(database, 40, error), qPrintable(error));
        const QString label = path(QStringLiteral("bogen.etk"));
        QVERIFY2(saveEtk(label, recordLabel(database, true), error), qPrintable(error));
        const QString pdf = path(QStringLiteral("bogen.pdf"));
        const Run result = run({label, QStringLiteral("--print-pdf"), pdf, QStringLiteral("--records"),
                                QStringLiteral("--first-record"), QStringLiteral("9"), QStringLiteral("--record-count"),
                                QStringLiteral("16")});
        QCOMPARE(result.err, QString());
        QCOMPARE(result.out, QStringLiteral("1 Seite(n) ausgegeben.\n"));
        QCOMPARE(result.exitCode, 0);

        QVERIFY2(runProgram({QStringLiteral("pdftoppm"), QStringLiteral("-r"), QStringLiteral("300"),
                             QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                             path(QStringLiteral("bogen"))},
                            error),
                 qPrintable(error));
        const QImage page = QImage(path(QStringLiteral("bogen.png"))).convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(!page.isNull());
        QStringList decoded;
        QStringList expected;
        for (int cell = 0; cell < 24; ++cell) {
            decoded << cellCode(page, cell % 3, cell / 3);
            expected << (cell < 16 ? recordCode(9 + cell) : QString());
        }
        QCOMPARE(decoded, expected);
    }
};

MARVOLECT_TEST_MAIN(TestBatchPrint)
#include "tst_batch_print.moc"
