// Outside input at its limits: time and peak memory of a label query whose
// cell is a 999,999,000-byte BLOB or a 300 MB text (refused before it is
// read); of exporting a label with 4 and with 20 different PNG pictures of
// 8000 x 8000 pixels (decoded no finer than drawn; 20 are refused before
// any is decoded, their files being too large together), with 20 of
// 4000 x 4000 and with 5 of 8000 x 8000 (which fit once decoded at the
// size they are drawn); and of printing 1,000 and 10,000 records whose
// labels each take their picture from a column naming one of 20 PNGs of
// 4000 x 4000 (each decoded once per job: the decodes are counted); and of
// printing a text of one character, of 10 M characters (fitted into its box
// and free) and of 100 M from a cell (refused unread: a cell holds at most
// 12 MiB), and of 10 M stored in the label (a label shows the beginning of
// a long text only); of 12.5 M characters from a cell, about the most one
// holds, as a text and as a BLOB; and of a label whose table holds 100 M
// characters in a column it does not show (never read); and of printing
// 10,000 records each naming a picture file of its own (600 x 600 PNGs).
// Prints one line per case. The peak is the process's since the case began
// where the kernel can reset it; `bench_outside_input N…` runs the cases
// named (0 to 16, in the order above) alone, so their peak is their own in
// any case. `bench_outside_input write FOLDER [N…]` writes the cases (or those
// named) as files instead, for measuring the program itself: the picture
// labels with their pictures and table and, for each cell and text, its
// database with a label whose query reads it.

#include "bench_memory.h"
#include "bench_photo.h"
#include "document/EtkFile.h"
#include "print/LabelPrint.h"
#include "render/LabelImage.h"
#include "render/LabelRenderer.h"
#include "values/LabelDatabase.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace marvolect;

namespace {

template <typename Step>
void measure(const char* name, Step step)
{
    bench::resetPeakResident();
    QElapsedTimer timer;
    timer.start();
    QString message;
    const bool ok = step(message);
    std::printf("%-44s %8lld ms %8.0f MB peak  %s %s\n", name, static_cast<long long>(timer.elapsed()),
                bench::peakResidentBytes() / 1e6, ok ? "ok" : "refused:", qPrintable(message.left(100)));
    std::fflush(stdout);
}

// Prints the first `records` records of `document` into `pdf` (removed
// then), with how many pictures that decoded.
void measureRecordPrint(const char* name, const EtkDocument& document, int records, const QString& pdf)
{
    const qint64 decodedBefore = labelPicturesDecoded();
    measure(name, [&](QString& message) {
        LabelPrintOptions options;
        options.useDatabase = true;
        options.firstRecord = 1;
        options.recordCount = records;
        LabelPrintJob job;
        return job.prepare(document, QString(), options, message) && job.writePdf(pdf, message);
    });
    std::printf("    %lld pictures decoded\n", static_cast<long long>(labelPicturesDecoded() - decodedBefore));
    QFile::remove(pdf);
}

bool makeDatabase(const QString& path, const QString& insert)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(path);
        QSqlQuery query(db);
        ok = db.open() && query.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v)")) && query.exec(insert);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return ok;
}

// A label of `count` graphics, each a different PNG (bytes after the
// PNG's end make them differ) in a 40 x 30 mm box, 4 in a row.
EtkDocument pictureLabel(const QByteArray& png, int count)
{
    EtkDocument document = newEtkDocument();
    document.labelWidth = document.pageWidth = 210;
    document.labelHeight = document.pageHeight = 297;
    for (int i = 0; i < count; ++i) {
        EtkObject object;
        object.kind = ObjectKind::Graphic;
        object.x = 5 + 50 * (i % 4);
        object.y = 5 + 35 * (i / 4);
        object.width = object.storedWidth = 40;
        object.height = object.storedHeight = 30;
        object.imageScaling = 1;
        object.label = QStringLiteral("Foto %1").arg(i + 1);
        object.imageData = png + QByteArray::number(i);
        document.objects.append(object);
    }
    return document;
}

constexpr int kRecordPictures = 20;
// Records each naming a picture of its own, and the pictures' side.
constexpr int kOwnPictureRecords = 10000;
constexpr int kOwnPictureSide = 600;

// A 60 x 40 mm roll label whose 30 x 30 mm graphic takes its picture from
// the column "bild" of the table `bilder` (rows "nr", "bild") in
// `database`, which names one of `pictures` in turn, with the record's
// number beside it.
bool writeRecordPictures(const QString& database, const QStringList& pictures, int records, QString& error)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(database);
        QSqlQuery query(db);
        ok = db.open() && query.exec(QStringLiteral("CREATE TABLE bilder (nr INTEGER, bild TEXT)")) && db.transaction()
            && query.prepare(QStringLiteral("INSERT INTO bilder VALUES (?, ?)"));
        for (int i = 1; ok && i <= records; ++i) {
            query.bindValue(0, i);
            query.bindValue(1, pictures.at(i % pictures.size()));
            ok = query.exec();
        }
        ok = ok && db.commit();
        if (!ok)
            error = query.lastError().text() + db.lastError().text();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return ok;
}

EtkDocument recordPictureLabel(const QString& database)
{
    EtkDocument document = newEtkDocument();
    document.labelWidth = document.pageWidth = 60;
    document.labelHeight = document.pageHeight = 40;
    document.database.active = true;
    document.database.fileName = database;
    document.database.query = QStringLiteral("SELECT nr, bild FROM bilder ORDER BY nr");
    EtkObject picture;
    picture.kind = ObjectKind::Graphic;
    picture.x = picture.y = 2;
    picture.width = picture.storedWidth = 30;
    picture.height = picture.storedHeight = 30;
    picture.imageScaling = 1;
    picture.label = QStringLiteral("Bild");
    picture.imageData = benchPicture(99, 16); // shown where a file is missing
    picture.imageSource = EtkImageSource{EtkValueReference{0, 0, QStringLiteral("bild")}, false};
    document.objects.append(picture);
    EtkObject number;
    number.kind = ObjectKind::Text;
    number.fontFamily = QStringLiteral("Liberation Sans");
    number.textFitMode = 0;
    number.textHeightMm = 4;
    number.dataMode = 3;
    number.databaseField = QStringLiteral("nr");
    number.x = 34;
    number.y = 2;
    number.width = number.storedWidth = 24;
    number.height = number.storedHeight = 6;
    document.objects.append(number);
    return document;
}

// A label that prints column `v` of every row of `SELECT * FROM t`.
EtkDocument queryLabel(const QString& database)
{
    EtkDocument document = newEtkDocument();
    document.database.active = true;
    document.database.fileName = database;
    document.database.query = QStringLiteral("SELECT * FROM t");
    EtkObject field;
    field.kind = ObjectKind::Text;
    field.width = field.storedWidth = 30;
    field.height = field.storedHeight = 10;
    field.dataMode = 3;
    field.databaseField = QStringLiteral("v");
    document.objects = {field};
    return document;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const bool write = argc > 2 && QByteArray(argv[1]) == "write";
    const QDir folder(write ? QString::fromLocal8Bit(argv[2]) : dir.path());
    // The cases asked for by number (after the folder when writing); none: all.
    QList<int> asked;
    for (int i = write ? 3 : 1; i < argc; ++i)
        asked.append(QByteArray(argv[i]).toInt());
    const auto skipped = [&asked](int number) { return !asked.isEmpty() && !asked.contains(number); };
    int number = -1;

    const struct
    {
        const char* name;
        const char* insert;
    } cells[] = {{"query: a 999,999,000-byte BLOB cell", "INSERT INTO t VALUES (1, zeroblob(999999000))"},
                 {"query: a 300 MB text cell",
                  "INSERT INTO t VALUES (1, CAST(zeroblob(300000000) AS TEXT) || 'x')"}};
    for (const auto& cell : cells) {
        if (skipped(++number))
            continue;
        const QString path = folder.absoluteFilePath(QStringLiteral("cell-%1.db").arg(number));
        QFile::remove(path);
        if (!makeDatabase(path, QString::fromLatin1(cell.insert))) {
            std::printf("%-44s cannot make the database\n", cell.name);
            continue;
        }
        if (write) {
            QString error;
            const QString label = folder.absoluteFilePath(QStringLiteral("cell-%1.etk").arg(number));
            if (!saveEtk(label, queryLabel(path), error))
                std::printf("%s: %s\n", qPrintable(label), qPrintable(error));
            continue;
        }
        measure(cell.name, [&](QString& message) {
            EtkDatabaseSettings settings;
            settings.active = true;
            settings.fileName = path;
            settings.query = QStringLiteral("SELECT * FROM t");
            QList<DatabaseRow> rows;
            return readSqliteRows(settings, {}, rows, message);
        });
        QFile::remove(path);
    }

    if (!asked.isEmpty() && std::all_of(asked.cbegin(), asked.cend(), [](int n) { return n < 2; }))
        return 0;
    QByteArray png;
    if (!skipped(2) || !skipped(3)) {
        // Mostly one colour, as a scan or a label photo's background: the
        // file stays small (the 20 pictures make a label of a few MB).
        QImage image(8000, 8000, QImage::Format_RGB32);
        image.fill(qRgb(240, 240, 230));
        for (int y = 0; y < image.height(); y += 50) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(x % 256, 0, 0);
        }
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG", 0);
    }
    if (!png.isEmpty())
        std::printf("one picture of 8000 x 8000: %lld bytes of PNG\n", static_cast<long long>(png.size()));
    const auto exportLabel = [&](const char* name, const char* file, const EtkDocument& document) {
        if (write) {
            QString error;
            const QString label = folder.absoluteFilePath(QString::fromLatin1(file));
            if (!saveEtk(label, document, error))
                std::printf("%s: %s\n", qPrintable(label), qPrintable(error));
            return;
        }
        measure(name, [&](QString& message) {
            LabelRenderer renderer(document);
            return renderer.prepare(message, LabelRenderer::Print)
                && renderer.writePdf(dir.filePath(QStringLiteral("pictures.pdf")), message);
        });
    };
    for (const int count : {4, 20}) {
        if (skipped(++number))
            continue;
        const QByteArray name = QByteArray::number(count) + " pictures of 8000 x 8000: export PDF";
        exportLabel(name.constData(), count == 4 ? "pictures-4.etk" : "pictures-20.etk", pictureLabel(png, count));
    }
    if (!skipped(++number))
        exportLabel("20 pictures of 4000 x 4000: export PDF", "pictures-16mp-20.etk",
                    pictureLabel(benchPicture(0, 4000), 20));
    if (!skipped(++number)) {
        // Photos of 64 megapixels, 60 x 45 mm each.
        EtkDocument document = pictureLabel(benchPicture(1, 8000), 5);
        for (qsizetype i = 0; i < document.objects.size(); ++i) {
            EtkObject& object = document.objects[i];
            object.width = object.storedWidth = 60;
            object.height = object.storedHeight = 45;
            object.x = 5 + 65 * double(i % 3);
            object.y = 5 + 50 * double(i / 3);
        }
        exportLabel("5 pictures of 8000 x 8000: export PDF", "pictures-64mp-5.etk", document);
    }

    QStringList pictures;
    QString database;
    for (const int records : {1000, 10000}) {
        if (skipped(++number))
            continue;
        if (pictures.isEmpty()) {
            const QDir pictureFolder(folder.absoluteFilePath(QStringLiteral("bilder")));
            pictureFolder.mkpath(QStringLiteral("."));
            for (int i = 0; i < kRecordPictures; ++i) {
                const QString path = pictureFolder.absoluteFilePath(QStringLiteral("bild-%1.png").arg(i + 1, 2, 10, QLatin1Char('0')));
                QFile file(path);
                const QByteArray bytes = benchPicture(i, 4000);
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                    std::printf("cannot write %s\n", qPrintable(path));
                    return 1;
                }
                pictures.append(path);
            }
            std::printf("%d pictures of 4000 x 4000 for the records: %lld bytes of PNG each\n", kRecordPictures,
                        static_cast<long long>(QFileInfo(pictures.first()).size()));
            database = folder.absoluteFilePath(QStringLiteral("bilder.db"));
            QFile::remove(database);
            QString error;
            if (!writeRecordPictures(database, pictures, 10000, error)) {
                std::printf("cannot write the table: %s\n", qPrintable(error));
                return 1;
            }
        }
        const EtkDocument document = recordPictureLabel(database);
        if (write) {
            if (records == 1000) {
                QString error;
                const QString label = folder.absoluteFilePath(QStringLiteral("bilder-aus-datensaetzen.etk"));
                if (!saveEtk(label, document, error))
                    std::printf("%s: %s\n", qPrintable(label), qPrintable(error));
            }
            continue;
        }
        const QByteArray name = QByteArray::number(records) + " records, a picture from each: print PDF";
        measureRecordPrint(name.constData(), document, records, dir.filePath(QStringLiteral("records.pdf")));
    }

    // Long texts, a space after every nine letters: a text of the roll
    // label fitted into its 60 x 6 mm box and a free text of 30 x 10 mm,
    // bound to a cell or stored in the label, against one of a letter.
    const struct
    {
        const char* name;
        const char* file;
        qint64 characters;
        bool fitted;
        bool stored;
        bool shown = true; // else the label shows the row's id beside it
        bool blob = false;
    } texts[] = {{"text: 1 character from a cell", "text-1", 1, true, false},
                 {"text: 10 M characters from a cell, fitted", "text-10m", 10000000, true, false},
                 {"text: 10 M characters from a cell, free", "text-10m-free", 10000000, false, false},
                 {"text: 100 M characters from a cell, fitted", "text-100m", 100000000, true, false},
                 {"text: 10 M characters in the label, fitted", "text-10m-label", 10000000, true, true},
                 {"text: 12.5 M characters from a cell, fitted", "text-12m", 12500000, true, false},
                 {"text: 100 M characters in a column not shown", "text-100m-unshown", 100000000, true, false, false},
                 {"text: 12.5 M characters from a BLOB, fitted", "blob-12m", 12500000, true, false, true, true}};
    for (const auto& text : texts) {
        if (skipped(++number))
            continue;
        const QString path = folder.absoluteFilePath(QString::fromLatin1(text.file) + QStringLiteral(".db"));
        QFile::remove(path);
        // hex() of n zero bytes is 2n zeros, each ten of them become nine
        // letters and a space.
        const QString value = text.characters == 1 ? QStringLiteral("'x'")
                                                   : QStringLiteral("replace(hex(zeroblob(%1)), '0000000000', "
                                                                    "'abcdefghi ')")
                                                         .arg(text.characters / 2);
        if (!makeDatabase(path, QStringLiteral("INSERT INTO t VALUES (1, %1)")
                                    .arg(text.blob ? QStringLiteral("CAST(%1 AS BLOB)").arg(value) : value))) {
            std::printf("%-44s cannot make the database\n", text.name);
            continue;
        }
        EtkDocument document = queryLabel(path);
        EtkObject& field = document.objects.first();
        if (!text.shown)
            field.databaseField = QStringLiteral("id");
        if (text.fitted) {
            field.fontFamily = QStringLiteral("Liberation Sans");
            field.textFitMode = 0;
            field.textHeightMm = 4;
            field.width = field.storedWidth = 60;
            field.height = field.storedHeight = 6;
        }
        if (text.stored) {
            QString error;
            QList<DatabaseRow> rows;
            if (!readSqliteRows(document.database, {}, rows, error) || rows.isEmpty()) {
                std::printf("%-44s %s\n", text.name, qPrintable(error));
                continue;
            }
            field.text = rows.first().value(QStringLiteral("v")).toString();
            field.dataMode = 0;
            field.databaseField.clear();
            document.database = EtkDatabaseSettings();
            QFile::remove(path);
        }
        if (write) {
            QString error;
            const QString label = folder.absoluteFilePath(QString::fromLatin1(text.file) + QStringLiteral(".etk"));
            if (!saveEtk(label, document, error))
                std::printf("%s: %s\n", qPrintable(label), qPrintable(error));
            continue;
        }
        measure(text.name, [&](QString& message) {
            LabelPrintOptions options;
            options.useDatabase = !text.stored;
            LabelPrintJob job;
            return job.prepare(document, QString(), options, message)
                && job.writePdf(dir.filePath(QStringLiteral("text.pdf")), message);
        });
        QFile::remove(dir.filePath(QStringLiteral("text.pdf")));
        QFile::remove(path);
    }

    if (!skipped(++number)) {
        // Written on every core: ten thousand PNGs take a core over a minute.
        const QDir pictureFolder(folder.absoluteFilePath(QStringLiteral("eigene-bilder")));
        pictureFolder.mkpath(QStringLiteral("."));
        QStringList own;
        for (int i = 0; i < kOwnPictureRecords; ++i)
            own.append(pictureFolder.absoluteFilePath(QStringLiteral("bild-%1.png").arg(i + 1, 5, 10, QLatin1Char('0'))));
        std::atomic<int> next{0};
        std::atomic<bool> failed{false};
        std::vector<std::thread> writers;
        for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) {
            writers.emplace_back([&] {
                for (int i = next++; i < kOwnPictureRecords; i = next++) {
                    QFile file(own.at(i));
                    const QByteArray bytes = benchPicture(1000 + i, kOwnPictureSide);
                    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                        failed = true;
                }
            });
        }
        for (std::thread& writer : writers)
            writer.join();
        if (failed) {
            std::printf("cannot write the pictures in %s\n", qPrintable(pictureFolder.path()));
            return 1;
        }
        const QString ownDatabase = folder.absoluteFilePath(QStringLiteral("eigene-bilder.db"));
        QFile::remove(ownDatabase);
        QString error;
        if (!writeRecordPictures(ownDatabase, own, kOwnPictureRecords, error)) {
            std::printf("cannot write the table: %s\n", qPrintable(error));
            return 1;
        }
        const EtkDocument document = recordPictureLabel(ownDatabase);
        if (write) {
            const QString label = folder.absoluteFilePath(QStringLiteral("eigenes-bild-je-datensatz.etk"));
            if (!saveEtk(label, document, error))
                std::printf("%s: %s\n", qPrintable(label), qPrintable(error));
        } else {
            measureRecordPrint("10000 records, a picture of its own each", document, kOwnPictureRecords,
                               dir.filePath(QStringLiteral("own.pdf")));
        }
    }
    return 0;
}
