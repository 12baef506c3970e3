// Outside input at its limits: time and peak memory of a label query whose
// cell is a 999,999,000-byte BLOB or a 300 MB text (refused before it is
// read), and of exporting a label with 4 and with 20 different PNG pictures
// of 8000 x 8000 pixels (decoded no finer than drawn; 20 are refused before
// any is decoded). Prints one line per case. The peak is the process's
// since the case began where the kernel can reset it; `bench_outside_input N`
// runs case N (0 to 3) alone, so its peak is its own in any case.
// `bench_outside_input write FOLDER` writes the cases as files instead, for
// measuring the program itself: the two picture labels and, for each cell,
// its database with a label whose query reads it.

#include "bench_memory.h"
#include "document/EtkFile.h"
#include "render/LabelRenderer.h"
#include "values/LabelDatabase.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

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

// A label of `count` graphics, each a different PNG of 8000 x 8000 pixels
// in a 40 x 30 mm box (bytes after the PNG's end make them differ).
EtkDocument pictureLabel(const QByteArray& png, int count)
{
    EtkDocument document = newEtkDocument();
    document.labelWidth = document.pageWidth = 210;
    document.labelHeight = document.pageHeight = 297;
    for (int i = 0; i < count; ++i) {
        EtkObject object;
        object.kind = ObjectKind::Graphic;
        object.x = 5 + 45 * (i % 4);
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
    const int only = argc > 1 && !write ? QByteArray(argv[1]).toInt() : -1;
    int number = -1;

    const struct
    {
        const char* name;
        const char* insert;
    } cells[] = {{"query: a 999,999,000-byte BLOB cell", "INSERT INTO t VALUES (1, zeroblob(999999000))"},
                 {"query: a 300 MB text cell",
                  "INSERT INTO t VALUES (1, CAST(zeroblob(300000000) AS TEXT) || 'x')"}};
    for (const auto& cell : cells) {
        if (++number != only && only >= 0)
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

    if (only >= 0 && only < 2)
        return 0;
    QByteArray png;
    {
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
    std::printf("one picture: %lld bytes of PNG\n", static_cast<long long>(png.size()));
    for (const int count : {4, 20}) {
        if (++number != only && only >= 0)
            continue;
        const EtkDocument document = pictureLabel(png, count);
        if (write) {
            QString error;
            const QString label = folder.absoluteFilePath(QStringLiteral("pictures-%1.etk").arg(count));
            if (!saveEtk(label, document, error))
                std::printf("%s: %s\n", qPrintable(label), qPrintable(error));
            continue;
        }
        const QByteArray name = QByteArray::number(count) + " pictures of 8000 x 8000: export PDF";
        measure(name.constData(), [&](QString& message) {
            LabelRenderer renderer(document);
            return renderer.prepare(message, LabelRenderer::Print)
                && renderer.writePdf(dir.filePath(QStringLiteral("pictures.pdf")), message);
        });
    }
    return 0;
}
