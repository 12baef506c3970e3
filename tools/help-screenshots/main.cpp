// Makes the screenshots of the help start pages: for each scene the main
// window is started as the program starts it, with labels written here (the
// shipped sample and labels made from it, no date fields, so the pictures
// stay the same run to run), in a 1320 × 820 window, with empty settings and
// a label printer on a private CUPS server;
// the scene is set up, drawn and its screen rectangle written as JPEG into
// Bilder/ (German) and Bilder/en/ (English) below the help folder; the
// reference pages' pictures, cut to their dialog, as PNG into VCL/Bilder/.
//   help-screenshots SAMPLE.etk HELP_FOLDER [SCENE…]
// Scenes whose window or dialog does not exist yet are reported and skipped.

#include "Scenes.h"
#include "Stage.h"
#include "cups_fixtures.h"

#include "document/EtkFile.h"
#include "editor/EditorSettings.h"
#include "language/Translation.h"
#include "values/SqliteLabelDatabase.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTextStream>

using namespace marvolect;
using namespace marvolect::shots;

namespace {

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

bool failed(const QString& what)
{
    err() << what << Qt::endl;
    return false;
}

// The labels the scenes open: the sample, two more made from it and one
// reading its records from a SQLite file.
bool writeFixtures(const QString& sample, const QString& folder, Fixtures& fixtures)
{
    EtkDocument document;
    QString error;
    if (!loadEtk(sample, document, error))
        return failed(sample + QStringLiteral(": ") + error);
    fixtures.folder = folder;
    fixtures.sample = QDir(folder).filePath(QStringLiteral("Versand.etk"));
    if (!saveEtk(fixtures.sample, document, error))
        return failed(error);

    EtkDocument shelf = document;
    shelf.objects = {document.objects.first(), document.objects.at(3)};
    shelf.objects[0].text = QStringLiteral("Regal 4 · Fach 12");
    fixtures.shelf = QDir(folder).filePath(QStringLiteral("Regal.etk"));
    if (!saveEtk(fixtures.shelf, shelf, error))
        return failed(error);

    EtkDocument back = document;
    back.objects = {document.objects.first(), document.objects.last()};
    back.objects[0].text = QStringLiteral("Rückseite");
    fixtures.back = QDir(folder).filePath(QStringLiteral("Rueckseite.etk"));
    if (!saveEtk(fixtures.back, back, error))
        return failed(error);

    const QString database = QDir(folder).filePath(QStringLiteral("Artikel.db"));
    const QStringList statements = {
        QStringLiteral("CREATE TABLE Artikel (Nr INTEGER PRIMARY KEY, Name TEXT, Preis TEXT, Menge INTEGER)"),
        QStringLiteral("INSERT INTO Artikel VALUES (1, 'Schraube M4', '0,12', 3), (2, 'Mutter M4', '0,05', 2), "
                       "(3, 'Unterlegscheibe', '0,03', 1), (4, 'Winkel 40 mm', '1,90', 2), "
                       "(5, 'Dübel 6 mm', '0,08', 4)")};
    if (!createSqliteDatabase(database, error))
        return failed(error);
    for (const QString& statement : statements) {
        if (!runSqliteMaintenance(database, statement, error))
            return failed(error);
    }
    EtkDocument records = document;
    records.objects = {document.objects.first(), document.objects.at(1), document.objects.at(2)};
    records.objects[0].text = QStringLiteral("Artikel");
    records.objects[0].dataMode = 3;
    records.objects[0].databaseField = QStringLiteral("Name");
    records.objects[1].text = QStringLiteral("Preis");
    records.objects[1].dataMode = 3;
    records.objects[1].databaseField = QStringLiteral("Preis");
    records.database.active = true;
    records.database.driver = QStringLiteral("SQLite");
    records.database.fileName = database;
    records.database.query = QStringLiteral("SELECT Nr, Name, Preis, Menge FROM Artikel ORDER BY Nr");
    fixtures.records = QDir(folder).filePath(QStringLiteral("Artikel.etk"));
    if (!saveEtk(fixtures.records, records, error))
        return failed(error);
    // The open dialog lists their dates: the same ones every run.
    for (const QString& label : {fixtures.sample, fixtures.shelf, fixtures.back, fixtures.records}) {
        QFile file(label);
        if (!file.open(QIODevice::ReadWrite)
            || !file.setFileTime(QDateTime(QDate(2026, 3, 2), QTime(9, 30)), QFileDevice::FileModificationTime))
            return failed(label + QStringLiteral(": ") + file.errorString());
    }
    return true;
}

bool shoot(const Scene& scene, const Fixtures& fixtures, const QString& output)
{
    // Every scene starts from empty settings: what one scene turns on (the
    // object list) or stores (the window geometry) does not reach the next.
    const QString language = programLanguage();
    {
        QSettings settings = applicationSettings();
        settings.clear();
        settings.sync();
    }
    setProgramLanguage(language);
    Stage stage;
    QString error;
    if (!stage.start(scene.files(fixtures), error))
        return failed(QString::fromLatin1(scene.name) + QStringLiteral(": ") + error);
    if (!scene.setUp(stage, fixtures, error))
        return failed(QString::fromLatin1(scene.name) + QStringLiteral(": ") + error);
    stage.settle(scene.settleMs);
    const QImage image = stage.grab(QString::fromLatin1(scene.frame)).convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return failed(QString::fromLatin1(scene.name) + QStringLiteral(": the dialog is not shown"));
    if (output.endsWith(QLatin1String(".png"))) {
        // A dialog of the reference pages: lossless, compressed hardest.
        QImageWriter writer(output, "png");
        writer.setQuality(0);
        if (!writer.write(image))
            return failed(output + QStringLiteral(": ") + writer.errorString());
        return true;
    }
    // Quality 85; a picture full of text (the help window) a little lower,
    // so that every picture stays under about 150 KB.
    for (const int quality : {85, 75, 65}) {
        QImageWriter writer(output, "jpg");
        writer.setQuality(quality);
        writer.setOptimizedWrite(true);
        if (!writer.write(image))
            return failed(output + QStringLiteral(": ") + writer.errorString());
        writer.device()->close();
        if (QFileInfo(output).size() <= 150 * 1024)
            break;
    }
    // A PNG copy for looking at the picture where no JPEG viewer is at hand.
    const QString look = qEnvironmentVariable("MARVOLECT_SHOTS_PNG");
    if (!look.isEmpty())
        image.save(look + u'/' + QFileInfo(output).dir().dirName() + u'-' + QFileInfo(output).completeBaseName()
                   + QStringLiteral(".png"));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Empty settings: no stored geometry, preferences or recent folders.
    QTemporaryDir home;
    for (const char* sub : {"config", "data", "cache"}) {
        QDir(home.path()).mkpath(QString::fromLatin1(sub));
        qputenv((QByteArray("XDG_") + QByteArray(sub).toUpper() + "_HOME").constData(),
                QFile::encodeName(home.filePath(QString::fromLatin1(sub))));
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("MarvolectVyx-Qt"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.15.0"));
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() < 2) {
        err() << "usage: help-screenshots SAMPLE.etk HELP_FOLDER [SCENE…]" << Qt::endl;
        return 2;
    }
    const QStringList only = arguments.mid(2);
    Fixtures fixtures;
    // The open dialog shows this folder.
    QTemporaryDir labels(QDir::tempPath() + QStringLiteral("/Etiketten-XXXXXX"));
    if (!writeFixtures(arguments.at(0), labels.path(), fixtures))
        return 1;

    // A label printer as the default printer of a private CUPS server, so
    // that the print dialogs and the wizard show one.
    testing::CupsServer printers;
    QString printerError;
    if (!printers.start(printerError)
        || !testing::runProgram({QStringLiteral("lpadmin"), QStringLiteral("-p"), QStringLiteral("Etikettendrucker"),
                                 QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("file:///dev/null"),
                                 QStringLiteral("-m"), QStringLiteral("drv:///sample.drv/zebra.ppd")},
                                printerError)
        || !testing::runProgram({QStringLiteral("lpadmin"), QStringLiteral("-d"), QStringLiteral("Etikettendrucker")},
                                printerError))
        err() << "no printers in the pictures: " << printerError << Qt::endl;

    int written = 0;
    int skipped = 0;
    for (const QString& language : {QStringLiteral("de"), QStringLiteral("en")}) {
        setProgramLanguage(language);
        const QString folder = arguments.at(1) + (language == QLatin1String("de") ? QStringLiteral("/Bilder")
                                                                                  : QStringLiteral("/Bilder/en"));
        QDir().mkpath(folder);
        for (const Scene& scene : scenes()) {
            if (!only.isEmpty() && !only.contains(QString::fromLatin1(scene.name)))
                continue;
            const QString output = folder + QStringLiteral("/qt-0140-") + QString::fromLatin1(scene.name)
                + QStringLiteral(".jpg");
            if (shoot(scene, fixtures, output))
                ++written;
            else
                ++skipped;
        }
    }
    // The reference pages are German only, and so are their pictures.
    setProgramLanguage(QStringLiteral("de"));
    const QString reference = arguments.at(1) + QStringLiteral("/VCL/Bilder");
    QDir().mkpath(reference);
    for (const Scene& scene : referenceScenes()) {
        if (!only.isEmpty() && !only.contains(QString::fromLatin1(scene.name)))
            continue;
        if (shoot(scene, fixtures, reference + u'/' + QString::fromLatin1(scene.name) + QStringLiteral(".png")))
            ++written;
        else
            ++skipped;
    }
    err() << written << " pictures written, " << skipped << " scenes skipped" << Qt::endl;
    return 0;
}
