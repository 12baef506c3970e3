// A print PDF painted in runs on several threads and joined: the same pages
// in the same order with the same values as painted one after the other,
// the same progress calls, on threads kept from one job to the next or
// started anew, a cancel that ends the runs, and a label that fails while
// the labels are prepared on every core still names its record.

#include "badge_fixtures.h"
#include "code_reading.h"
#include "pdf_page.h"
#include "language/Translation.h"
#include "pixel_hash.h"
#include "print/LabelPrintRuns_p.h"
#include "print/PrintPictures_p.h"
#include "print/PrintThreads_p.h"
#include "render/LabelImage.h"
#include "print_fixtures.h"
#include "run_program.h"
#include "sheet_fixtures.h"
#include "testmain.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSqlDatabase>

using namespace marvolect;
using namespace marvolect::testing;

namespace {

constexpr int kThreads = 4;
// A run taken over keeps at least this many pages.
constexpr int kMinTakenOverPages = 16;
// Three runs: two of the shortest length and one of two pages.
constexpr int kLabels = 130;

struct Written
{
    bool ok = false;
    QString error;
    QStringList calls; // every call on the control, in order
};

Written write(const LabelPrintJob& job, const QString& path, int threads, int cancelAfterPages = -1)
{
    Written result;
    int reported = 0;
    LabelPrintControl control;
    control.cancelRequested = [&] { return cancelAfterPages >= 0 && reported >= cancelAfterPages; };
    control.pageProgress = [&](int completed, int total) {
        reported = completed;
        result.calls << QStringLiteral("page %1/%2").arg(completed).arg(total);
    };
    control.pagesHandedOver = [&](int pages) { result.calls << QStringLiteral("handed %1").arg(pages); };
    control.partProgress = [&](const LabelPrintProgress& p) {
        result.calls << QStringLiteral("part %1/%2 %3/%4").arg(p.part).arg(p.parts).arg(p.partCompleted).arg(p.partTotal);
    };
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    result.ok = writePdfPages(job, file, QFileInfo(path).absolutePath(), threads, result.error, control);
    return result;
}

// The text of every page, as pdftotext reads it.
QStringList pageTexts(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {QStringLiteral("pdftotext failed")};
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The Code 128 on page `page` (1-based).
QString pageCode(const QString& pdf, int page)
{
    QString error;
    const QImage image = renderedPdfPage(pdf, page, 200, error, true);
    return image.isNull() ? error : barcodeText(image);
}

// Whether a colour drawn from a picture of one fully saturated colour is it.
bool sameHue(const QColor& shown, const QColor& expected)
{
    return std::abs(shown.hue() - expected.hue()) <= 2 && shown.saturation() > 240;
}

QStringList runFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".marvolect-druck-*")}, QDir::AllEntries | QDir::Hidden);
}

} // namespace

class TestParallelPrint : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_database; // kLabels records
    LabelPrintJob m_records;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    LabelPrintJob prepared(const EtkDocument& document, const LabelPrintOptions& options)
    {
        LabelPrintJob job;
        QString error;
        if (!job.prepare(document, QString(), options, error))
            qWarning("prepare: %s", qPrintable(error));
        return job;
    }

    // A label whose picture comes from a column naming one of `kFiles`
    // files (more than are kept once no label shows them) in turn, with the
    // record's number beside it: record n shows file n % kFiles, one
    // colour with black dots (line art, from a lossless file).
    static constexpr int kFiles = 10;
    EtkDocument recordPictureLabel(int records, QList<QColor>& colours)
    {
        QStringList files;
        for (int i = 0; i < kFiles; ++i) {
            colours << QColor::fromHsv(i * 36, 255, 255);
            QImage image(1200, 800, QImage::Format_RGB32);
            image.fill(colours.last());
            for (int y = 0; y < image.height(); y += 4) {
                for (int x = y % 400; x < image.width(); x += 400)
                    image.setPixel(x, y, qRgb(0, 0, 0));
            }
            files << path(QStringLiteral("bild-%1.png").arg(i));
            if (!image.save(files.last(), "PNG"))
                return {};
        }
        QByteArray csv = "Nr;Bild\n";
        for (int i = 1; i <= records; ++i)
            csv += QByteArray::number(i) + ';' + QFile::encodeName(files.at(i % kFiles)) + '\n';
        EtkDocument document = gridLabel();
        document.database = sqliteTable(m_dir, QStringLiteral("bilder-%1").arg(records), csv,
                                        {QStringLiteral("Nr"), QStringLiteral("Bild")});
        EtkObject picture;
        picture.kind = ObjectKind::Graphic;
        picture.x = picture.y = 2;
        picture.width = picture.storedWidth = 16;
        picture.height = picture.storedHeight = 16;
        picture.imageScaling = 1;
        {
            QFile embedded(files.first());
            if (!embedded.open(QIODevice::ReadOnly))
                return {};
            picture.imageData = embedded.readAll();
        }
        picture.imageSource = EtkImageSource{EtkValueReference{0, 0, QStringLiteral("Bild")}, false};
        EtkObject number = fieldObject(QStringLiteral("Nr"));
        number.x = 20;
        number.width = number.storedWidth = 18;
        document.objects << picture << number;
        return document;
    }

private slots:
    void initTestCase()
    {
        applyProgramLanguage(QStringLiteral("de"));
        QVERIFY(m_dir.isValid());
        m_database = path(QStringLiteral("artikel.db"));
        QString error;
        QVERIFY2(writeRecordTable(m_database, kLabels, error), qPrintable(error));
        LabelPrintOptions options;
        options.useDatabase = true;
        options.recordCount = 0;
        m_records = prepared(recordLabel(m_database, false), options);
        QCOMPARE(m_records.pageCount(), kLabels);
    }

    // Records (one renderer per label), copies of each record (a renderer
    // on three pages in a row, which a run taken over never splits) and a
    // label whose values never change (one renderer that every run paints).
    void samePagesAsOneByOne_data()
    {
        QTest::addColumn<bool>("records");
        QTest::addColumn<int>("copies");
        QTest::newRow("records") << true << 1;
        QTest::newRow("three copies of each record") << true << 3;
        QTest::newRow("one renderer for all pages") << false << 1;
    }

    void samePagesAsOneByOne()
    {
        QFETCH(bool, records);
        QFETCH(int, copies);
        LabelPrintJob job;
        if (records && copies == 1) {
            job = m_records;
        } else if (records) {
            LabelPrintOptions options;
            options.useDatabase = true;
            options.recordCount = kLabels / copies;
            options.copiesPerLabel = copies;
            job = prepared(recordLabel(m_database, false), options);
        } else {
            EtkDocument document = recordLabel(m_database, false);
            document.database.active = false;
            for (EtkObject& object : document.objects) {
                object.dataMode = 0;
                object.text = object.kind == ObjectKind::Barcode ? recordCode(7) : QStringLiteral("Artikel fest");
            }
            LabelPrintOptions options;
            options.quantity = kLabels;
            job = prepared(document, options);
        }
        const int pages = kLabels / copies * copies;
        QCOMPARE(job.pageCount(), pages);

        const QString one = path(QStringLiteral("einzeln.pdf"));
        const QString joined = path(QStringLiteral("zusammen.pdf"));
        const Written serial = write(job, one, 1);
        QVERIFY2(serial.ok, qPrintable(serial.error));
        const Written parallel = write(job, joined, kThreads);
        QVERIFY2(parallel.ok, qPrintable(parallel.error));
        QCOMPARE(parallel.calls, serial.calls);
        QCOMPARE(runFiles(m_dir.path()), QStringList());

        QString error;
        QVERIFY2(runProgram({QStringLiteral("qpdf"), QStringLiteral("--check"), joined}, error), qPrintable(error));
        QCOMPARE(pdfSummary(joined), pdfSummary(one));
        const QStringList texts = pageTexts(joined);
        QCOMPARE(texts.size(), job.pageCount());
        QCOMPARE(texts, pageTexts(one));
        // Both sides of the first join, and the last page.
        for (const int page : {1, 64, 65, pages})
            QCOMPARE(pageCode(joined, page), records ? recordCode((page - 1) / copies + 1) : recordCode(7));
        if (records && copies == 1)
            QVERIFY2(texts.last().contains(QStringLiteral("Artikel 130 – Größe M")), qPrintable(texts.last()));
    }

    // The threads stay from one job to the next with what they built for
    // the first (fonts, paint caches); ended, the next job starts them anew.
    void threadsKeptAndEnded()
    {
        const QString one = path(QStringLiteral("einzeln.pdf"));
        const Written serial = write(m_records, one, 1);
        QVERIFY2(serial.ok, qPrintable(serial.error));
        const QStringList expected = pageTexts(one);
        for (const bool end : {false, false, true, false}) {
            if (end)
                endPrintThreads();
            const QString joined = path(QStringLiteral("zusammen.pdf"));
            const Written parallel = write(m_records, joined, kThreads);
            QVERIFY2(parallel.ok, qPrintable(parallel.error));
            QVERIFY(printThreadPool());
            QCOMPARE(parallel.calls, serial.calls);
            QCOMPARE(pdfSummary(joined), pdfSummary(one));
            QCOMPARE(pageTexts(joined), expected);
            QCOMPARE(pageCode(joined, 65), recordCode(65));
        }
    }

    void cancelEndsTheRuns()
    {
        const Written result = write(m_records, path(QStringLiteral("abgebrochen.pdf")), kThreads, 1);
        QVERIFY(!result.ok);
        QCOMPARE(result.error, QStringLiteral("Der Druckauftrag wurde abgebrochen."));
        // Reported pages stop at the end of the first run (the first 64, or
        // fewer when a thread took over the rest of them), before the last.
        int reported = 0;
        for (const QString& call : result.calls) {
            if (call.startsWith(QStringLiteral("page ")))
                reported = std::max(reported, call.section(u' ', 1).section(u'/', 0, 0).toInt());
        }
        QVERIFY2(reported >= kMinTakenOverPages && reported <= 64, qPrintable(result.calls.join(u',')));
        QCOMPARE(runFiles(m_dir.path()), QStringList());
    }

    // Rows are read on a thread of their own while the first ones are
    // placed: a cancel while placing ends the reading too.
    void cancelWhileRowsAreRead()
    {
        const QString database = path(QStringLiteral("viele.db"));
        QString error;
        QVERIFY2(writeRecordTable(database, 5000, error), qPrintable(error));
        int polls = 0;
        LabelPrintControl control;
        control.cancelRequested = [&] { return ++polls > 200; };
        LabelPrintOptions options;
        options.useDatabase = true;
        options.recordCount = 0;
        LabelPrintJob job;
        QVERIFY(!job.prepare(recordLabel(database, false), QString(), options, error, control));
        // Caught while placing a record, the message names it.
        QVERIFY2(error.endsWith(QStringLiteral("Der Druckauftrag wurde abgebrochen.")), qPrintable(error));
        QCOMPARE(job.pageCount(), 0);
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
    }

    // The threads of one print share the decoded pictures: a label of ten
    // different pictures (more than are kept once no label shows them),
    // painted in three runs at once, decodes each one once, and every page
    // shows them all.
    void picturesDecodedOncePerJob()
    {
        EtkDocument document = gridLabel();
        constexpr int kPictures = 10;
        QList<QColor> colours;
        for (int i = 0; i < kPictures; ++i) {
            colours << QColor::fromHsv(i * 36, 255, 255);
            QImage image(1000, 1000, QImage::Format_RGB32);
            image.fill(colours.last());
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            EtkObject picture;
            picture.kind = ObjectKind::Graphic;
            picture.x = 4 * i;
            picture.width = picture.storedWidth = 4;
            picture.height = picture.storedHeight = 20;
            picture.imageData = png;
            document.objects << picture;
        }
        LabelPrintOptions options;
        options.quantity = kLabels;
        const LabelPrintJob job = prepared(document, options);
        QCOMPARE(job.pageCount(), kLabels);

        const qint64 before = labelPicturesDecoded();
        const QString pdf = path(QStringLiteral("bilder.pdf"));
        const Written written = write(job, pdf, kThreads);
        QVERIFY2(written.ok, qPrintable(written.error));
        QCOMPARE_LE(labelPicturesDecoded() - before, kPictures);
        // One image object for each picture, whichever runs drew it.
        QString error;
        QCOMPARE(pdfImageObjects(pdf, error).size(), kPictures);

        // The last page, of the last run, at 2 px per mm.
        const QImage page = renderedPdfPage(pdf, kLabels, 50.8, error);
        QVERIFY2(!page.isNull(), qPrintable(error));
        QVERIFY2(page.width() >= 80 && page.height() >= 40, qPrintable(pdf));
        for (int i = 0; i < kPictures; ++i) {
            const QColor shown = page.pixelColor(8 * i + 4, 20);
            QVERIFY2(sameHue(shown, colours.at(i)),
                     qPrintable(QStringLiteral("picture %1: %2").arg(i + 1).arg(shown.name())));
        }
    }

    // Labels that take their picture from a column naming one of ten files:
    // the job reads each file once, the labels naming it share one copy of
    // its bytes, each picture is decoded once however many threads paint,
    // and the pages look as they did when every label read and decoded its
    // own (the fingerprint of every page's preview is that of the program
    // before).
    void picturesFromRecords()
    {
        constexpr int kRecords = 40;
        QList<QColor> colours;
        const EtkDocument document = recordPictureLabel(kRecords, colours);
        QVERIFY(!document.objects.isEmpty());
        LabelPrintOptions options;
        options.useDatabase = true;

        const qint64 before = labelPicturesDecoded();
        const LabelPrintJob job = prepared(document, options);
        QCOMPARE(job.pageCount(), kRecords);
        const auto pictureOf = [&job](int record) {
            return job.pages().at(record - 1).cells.first().renderer->preparedDocument().objects.at(0).imageData;
        };
        QVERIFY(pictureOf(1).constData() == pictureOf(1 + kFiles).constData());
        QVERIFY(pictureOf(1).constData() != pictureOf(2).constData());

        QByteArray previews;
        for (int n = 1; n <= kRecords; ++n)
            previews += pixelHash(job.previewPage(n));
        QCOMPARE(QCryptographicHash::hash(previews, QCryptographicHash::Sha1).toHex().left(16), QByteArray("a42c6f994ad3c479"));

        const QString pdf = path(QStringLiteral("bilder-datensaetze.pdf"));
        const Written written = write(job, pdf, kThreads);
        QVERIFY2(written.ok, qPrintable(written.error));
        QCOMPARE(labelPicturesDecoded() - before, kFiles);
        // Record 40 shows file 0 on the PDF's last page.
        QString error;
        const QImage last = renderedPdfPage(pdf, kRecords, 50.8, error);
        QVERIFY2(!last.isNull(), qPrintable(error));
        QVERIFY2(sameHue(last.pixelColor(10, 20), colours.at(kRecords % kFiles)), qPrintable(pdf));
    }

    // Badges whose photo cannot be used (missing, damaged) print the label's
    // own picture, and the job names each such record with the file tried;
    // a photo named relative to the label is found beside it, whatever the
    // current folder. Built in batches on every core, each record is named
    // once however many sets print it, the first ten by name.
    void standInPicturesNamed()
    {
        BadgeLabel badge;
        QString error;
        QVERIFY2(writeBadgeLabel(path(QStringLiteral("ausweise")), QStringLiteral("ausweise"), badge, error),
                 qPrintable(error));
        QVERIFY(QDir::currentPath() != QFileInfo(badge.label).absolutePath());
        EtkDocument document;
        QVERIFY2(loadEtk(badge.label, document, error), qPrintable(error));
        LabelPrintOptions options;
        options.useDatabase = true;
        options.recordCount = 0;
        LabelPrintJob job;
        QVERIFY2(job.prepare(document, badge.label, options, error), qPrintable(error));
        QCOMPARE(job.notes(), badgeJobNotes(badge));
        QCOMPARE(job.standInPictures(), 2);
        const QList<QColor> shown{kBadgeRed, kBadgeEmbedded, kBadgeEmbedded, kBadgeBlue};
        QCOMPARE(job.pageCount(), int(shown.size()));
        for (int n = 1; n <= job.pageCount(); ++n) {
            const QImage page = job.previewPage(n); // 16 px per mm
            QVERIFY2(badgeColour(page.pixelColor(int(kBadgePhotoX * 16), int(kBadgePhotoY * 16)), shown.at(n - 1)),
                     qPrintable(QString::number(n)));
        }

        QByteArray csv = "Name;Foto\n";
        QStringList named;
        for (int i = 1; i <= 600; ++i) {
            const bool missing = i % 50 == 0;
            csv += "P" + QByteArray::number(i) + ';' + (missing ? "fehlt" + QByteArray::number(i) + ".png" : "rot.png") + '\n';
            if (missing && named.size() < 10)
                named << badgeWarning(i, QFileInfo(badge.label).absolutePath() + QStringLiteral("/fehlt%1.png").arg(i));
        }
        document.database = sqliteTable(m_dir, QStringLiteral("viele-ausweise"), csv, {QStringLiteral("Name"), QStringLiteral("Foto")});
        options.labelSets = 2;
        QVERIFY2(job.prepare(document, badge.label, options, error), qPrintable(error));
        QCOMPARE(job.pageCount(), 1200);
        named << QStringLiteral("… und 2 weitere Bilder, die nicht geladen werden konnten.")
              << QStringLiteral("Datensätze mit dem eingebetteten statt dem eigenen Bild: 12.");
        QCOMPARE(job.notes(), named);
        QCOMPARE(job.standInPictures(), 12);
    }

    // Enough records for three runs at once, each drawing every file: the
    // joined PDF holds one image object for each file, line art kept
    // lossless, and every page still shows its own record's picture.
    void eachPictureOnceInThePdf()
    {
        QList<QColor> colours;
        const EtkDocument document = recordPictureLabel(kLabels, colours);
        QVERIFY(!document.objects.isEmpty());
        LabelPrintOptions options;
        options.useDatabase = true;
        options.recordCount = 0;
        const LabelPrintJob job = prepared(document, options);
        QCOMPARE(job.pageCount(), kLabels);

        const QString pdf = path(QStringLiteral("bilder-einmal.pdf"));
        const Written written = write(job, pdf, kThreads);
        QVERIFY2(written.ok, qPrintable(written.error));
        QString error;
        QVERIFY2(runProgram({QStringLiteral("qpdf"), QStringLiteral("--check"), pdf}, error), qPrintable(error));
        const QMap<int, QString> images = pdfImageObjects(pdf, error);
        QVERIFY2(!images.isEmpty(), qPrintable(error));
        QCOMPARE(QStringList(images.values()), QStringList(kFiles, QStringLiteral("image image")));
        for (const int page : {1, 64, 65, 129, kLabels}) {
            const QImage shown = renderedPdfPage(pdf, page, 50.8, error);
            QVERIFY2(!shown.isNull(), qPrintable(error));
            QVERIFY2(sameHue(shown.pixelColor(10, 20), colours.at(page % kFiles)),
                     qPrintable(QStringLiteral("page %1: %2").arg(page).arg(shown.pixelColor(10, 20).name())));
        }
    }

    // The pictures labels take from their records are kept once each for
    // the job: in memory up to a bound, beyond it in a file, from which
    // each label gets its own back. Labels whose objects are shared with
    // the design and one whose objects are its own (another name) alike.
    void recordPicturesSetAside()
    {
        QList<QByteArray> files;
        for (int i = 0; i < 3; ++i) {
            QImage image(40, 40, QImage::Format_RGB32);
            quint32 seed = 7u * quint32(i + 1);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    image.setPixel(x, y, seed >> 8);
                }
            }
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(image.save(&buffer, "PNG"));
            files << png;
        }
        EtkDocument design = gridLabel();
        EtkObject picture;
        picture.kind = ObjectKind::Graphic;
        picture.width = picture.storedWidth = picture.height = picture.storedHeight = 10;
        picture.imageData = files.at(0);
        design.objects = {fieldObject(QStringLiteral("Nr")), picture};
        // File 1 stays in memory, file 2 goes to the file; the last two
        // labels name them again in copies of their own.
        const auto copyOf = [&files](int i) { return QByteArray(files.at(i).constData(), files.at(i).size()); };
        const QList<QByteArray> records = {copyOf(1), copyOf(2), copyOf(2), copyOf(1), copyOf(2)};
        PrintPictures pictures(files.at(1).size());
        std::vector<std::unique_ptr<LabelRenderer>> labels;
        QString error;
        for (qsizetype i = 0; i < records.size(); ++i) {
            EtkDocument document = design;
            document.objects[0].text = QString::number(i);
            document.objects[1].imageData = records.at(i);
            if (i == 2)
                document.objects[1].label = QStringLiteral("anders");
            labels.push_back(std::make_unique<LabelRenderer>(document));
            QVERIFY2(labels.back()->prepare(error, LabelRenderer::Check), qPrintable(error));
            labels.back()->shareObjects(design.objects);
            QVERIFY2(pictures.keep(*labels.back(), design.objects, error), qPrintable(error));
        }
        for (qsizetype i = 0; i < records.size(); ++i) {
            EtkDocument document = labels[i]->preparedDocument();
            // What went to the file is not held: the design's picture stands there.
            const bool inMemory = records.at(i) == files.at(1);
            QCOMPARE(document.objects[1].imageData, inMemory ? files.at(1) : files.at(0));
            QVERIFY2(pictures.restore(*labels[i], document, error), qPrintable(error));
            QCOMPARE(document.objects[1].imageData, records.at(i));
            QCOMPARE(document.objects[0].text, QString::number(i));
        }
        // Equal pictures in memory are one copy.
        QCOMPARE(labels[3]->preparedDocument().objects[1].imageData.constData(),
                 labels[0]->preparedDocument().objects[1].imageData.constData());
    }

    // The renderers of 600 records are prepared in batches on every core;
    // record 400 (in a later batch) cannot be encoded.
    void failingRecordNamed()
    {
        QByteArray csv = "Code;Name\n";
        for (int i = 1; i <= 600; ++i)
            csv += (i == 400 ? QByteArray("12345X789012") : QByteArray("400638133393")) + ";Artikel\n";
        EtkDocument document = gridLabel();
        document.database = sqliteTable(m_dir, QStringLiteral("ean"), csv, {QStringLiteral("Code"), QStringLiteral("Name")});
        EtkObject code = fieldObject(QStringLiteral("Code"));
        code.kind = ObjectKind::Barcode;
        code.barcodeType = 1; // EAN-13: digits only
        document.objects = {code};
        LabelPrintOptions options;
        options.useDatabase = true;
        options.recordCount = 0;
        LabelPrintJob job;
        QString error;
        QVERIFY(!job.prepare(document, QString(), options, error));
        QVERIFY2(error.startsWith(QStringLiteral("Datensatz 400. Barcode")), qPrintable(error));
        QCOMPARE(job.pageCount(), 0);
    }
};

MARVOLECT_TEST_MAIN(TestParallelPrint)
#include "tst_parallel_print.moc"
