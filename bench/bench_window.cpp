// Main window speed: milliseconds from loading Main.qml to its first frame,
// to a shown window with the sample label, per label window while 40 are
// opened one after another, in groups of ten, and from an object dialog's
// apply to the next frame, on the sample label with one and with 41
// windows open and on a label with a photo and a database field. Prints its
// figures; offscreen by default.
//
// `bench_window --pictures` measures a start with a label of 15 different
// embedded pictures of 4000 x 4000 pixels instead, as the program starts
// with a label named on its command line: it writes the label and runs
// `bench_window --open LABEL` in a process of its own, which prints the
// milliseconds from its start to the main window's first frame, to the
// first frame showing the label and to the first showing its pictures,
// and its peak memory.

#include "bench_memory.h"
#include "bench_photo.h"
#include "document/EtkFile.h"
#include "editor/LabelView.h"
#include "render/LabelImage.h"
#include "shell/QmlStart.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

// Waits for the window's next frame; false after 10 s without one.
bool nextFrame(QQuickWindow* window)
{
    QEventLoop loop;
    bool shown = false;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        shown = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
    QObject::disconnect(connection);
    return shown;
}

bool open(QQuickWindow* window, const QString& path)
{
    QVariant result;
    QMetaObject::invokeMethod(window, "openEtikett", Q_RETURN_ARG(QVariant, result),
                              Q_ARG(QVariant, QVariant(QUrl::fromLocalFile(path))));
    return result.toBool();
}

// The slowest apply of a moved object through the object dialog over every
// object of the shown label, "ms in the call, ms to the next frame"; empty
// when one failed.
QByteArray slowestApply(QQuickWindow* window)
{
    auto* dialog = window->findChild<QObject*>(QStringLiteral("objectPropertiesDialog"));
    auto* view = qvariant_cast<marvolect::LabelView*>(window->property("view"));
    if (!dialog || !view)
        return {};
    qint64 slowestCall = 0;
    qint64 slowestFrame = 0;
    for (int i = 0; i < view->document().objects.size(); ++i) {
        view->selectObject(i, false);
        QVariant shown;
        QMetaObject::invokeMethod(window, "showObjectProperties", Q_RETURN_ARG(QVariant, shown), Q_ARG(QVariant, false));
        if (!shown.toBool() || !nextFrame(window))
            return {};
        QQmlExpression change(qmlContext(dialog), dialog, QStringLiteral("setField(\"x\", draft.x + 0.5)"));
        change.evaluate();
        QElapsedTimer clock;
        clock.start();
        QVariant applied;
        QMetaObject::invokeMethod(dialog, "apply", Q_RETURN_ARG(QVariant, applied));
        slowestCall = std::max(slowestCall, clock.elapsed());
        if (!applied.toBool() || !nextFrame(window))
            return {};
        slowestFrame = std::max(slowestFrame, clock.elapsed());
    }
    return QByteArray::number(slowestCall) + " ms in the call, " + QByteArray::number(slowestFrame)
           + " ms to the next frame";
}

// The sample label with a 3000 x 2000 px photo and a text showing a field
// of a SQLite table of 1000 records; empty when it could not be written.
QString photoAndDatabaseLabel(const QString& sample, const QTemporaryDir& folder)
{
    const QString database = folder.filePath(QStringLiteral("artikel.sqlite"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(database);
        if (!db.open())
            return {};
        QSqlQuery query(db);
        query.exec(QStringLiteral("CREATE TABLE artikel (nr INTEGER, name TEXT)"));
        db.transaction();
        for (int i = 1; i <= 1000; ++i)
            query.exec(QStringLiteral("INSERT INTO artikel VALUES (%1, 'Artikel %1')").arg(i));
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));

    marvolect::EtkDocument document;
    QString error;
    if (!marvolect::loadEtk(sample, document, error))
        return {};
    marvolect::EtkObject photo = benchPhoto();
    photo.number = 1;
    document.objects.append(photo);

    marvolect::EtkObject field = document.objects.constFirst();
    for (const marvolect::EtkObject& object : std::as_const(document.objects)) {
        if (object.kind == marvolect::ObjectKind::Text)
            field = object;
    }
    field.number = 90;
    field.y = 40;
    field.dataMode = 3;
    field.databaseField = QStringLiteral("name");
    document.objects.append(field);
    document.database.active = true;
    document.database.driver = QStringLiteral("SQLite");
    document.database.fileName = database;
    document.database.query = QStringLiteral("SELECT nr, name FROM artikel ORDER BY nr");
    const QString path = folder.filePath(QStringLiteral("photo-database.etk"));
    return marvolect::saveEtk(path, document, error) ? path : QString();
}

// An A4 label of 15 different PNGs of 4000 x 4000 pixels, 40 x 30 mm each;
// empty when it could not be written.
QString picturesLabel(const QTemporaryDir& folder)
{
    marvolect::EtkDocument document = marvolect::newEtkDocument();
    document.labelWidth = document.pageWidth = 210;
    document.labelHeight = document.pageHeight = 297;
    for (int i = 0; i < 15; ++i) {
        marvolect::EtkObject picture;
        picture.kind = marvolect::ObjectKind::Graphic;
        picture.x = 5 + 50 * (i % 4);
        picture.y = 5 + 35 * (i / 4);
        picture.width = picture.storedWidth = 40;
        picture.height = picture.storedHeight = 30;
        picture.imageScaling = 1;
        picture.imageData = benchPicture(i, 4000);
        document.objects.append(picture);
    }
    QString error;
    const QString path = folder.filePath(QStringLiteral("bilder.etk"));
    return marvolect::saveEtk(path, document, error) ? path : QString();
}

// The main window started with `label`, as the program starts: the first
// frame and the first frame that shows the label, from the start of main.
int openAtStart(const QString& label, const QElapsedTimer& sinceStart)
{
    qint64 firstFrame = -1;
    qint64 shown = -1;
    bool loaded = false;
    QList<QQuickWindow*> watched;
    QEventLoop loop;
    // Windows are found as they appear: a label read under a busy cursor
    // may let the window paint before the engine's load returns.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            auto* quick = qobject_cast<QQuickWindow*>(window);
            if (!quick || watched.contains(quick))
                continue;
            watched.append(quick);
            QObject::connect(quick, &QQuickWindow::frameSwapped, &loop, [&, quick] {
                if (firstFrame < 0)
                    firstFrame = sinceStart.elapsed();
                if (loaded && shown < 0) {
                    shown = sinceStart.elapsed();
                    loop.quit();
                }
                auto* view = qvariant_cast<marvolect::LabelView*>(quick->property("view"));
                if (!loaded && view && !view->document().objects.isEmpty()) {
                    loaded = true;
                    quick->update();
                }
            });
        }
    });
    poll.start(5);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    QQmlApplicationEngine engine;
    if (!marvolect::loadMainWindow(engine, {label})) {
        std::fprintf(stderr, "Main.qml did not load\n");
        return 1;
    }
    if (shown < 0)
        loop.exec();
    if (shown < 0) {
        std::fprintf(stderr, "the label was not shown\n");
        return 1;
    }
    // The pictures show once all are decoded at the window's size and the
    // window has drawn them.
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    auto* view = window ? qvariant_cast<marvolect::LabelView*>(window->property("view")) : nullptr;
    const auto decoded = [view] {
        for (const marvolect::EtkObject& object : view->document().objects) {
            if (object.kind == marvolect::ObjectKind::Graphic && !marvolect::decodedLabelPicture(object, 200 / 25.4))
                return false;
        }
        return true;
    };
    while (view && !decoded() && sinceStart.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!view || !nextFrame(window)) {
        std::fprintf(stderr, "the pictures were not shown\n");
        return 1;
    }
    std::printf("main to the first frame: %lld ms\n", static_cast<long long>(firstFrame));
    std::printf("main to the label shown: %lld ms\n", static_cast<long long>(shown));
    std::printf("main to its pictures shown: %lld ms\n", static_cast<long long>(sinceStart.elapsed()));
    std::printf("peak memory: %.0f MB\n", marvolect::bench::peakResidentBytes() / 1e6);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit()); // no stored geometry or labels of the user
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--open"))
        return openAtStart(arguments.at(2), sinceStart);
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("--pictures")) {
        QTemporaryDir folder;
        const QString label = picturesLabel(folder);
        if (label.isEmpty()) {
            std::fprintf(stderr, "the label with 15 pictures could not be written\n");
            return 1;
        }
        std::printf("a label of 15 pictures of 4000 x 4000: %lld bytes\n", static_cast<long long>(QFileInfo(label).size()));
        std::fflush(stdout);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), label});
        if (!child.waitForFinished(180000) || child.exitStatus() != QProcess::NormalExit)
            return 1;
        return child.exitCode();
    }
    const QString sample = QStringLiteral(MARVOLECT_SOURCE_DIR "/examples/sample.etk");

    QElapsedTimer clock;
    clock.start();
    QQmlApplicationEngine engine;
    if (!marvolect::loadMainWindow(engine, {})) {
        std::fprintf(stderr, "Main.qml did not load\n");
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window || !nextFrame(window)) {
        std::fprintf(stderr, "no frame\n");
        return 1;
    }
    std::printf("first frame of Main.qml: %lld ms\n", static_cast<long long>(clock.elapsed()));

    clock.restart();
    if (!open(window, sample) || !nextFrame(window)) {
        std::fprintf(stderr, "the sample label did not open\n");
        return 1;
    }
    std::printf("sample label window shown: %lld ms\n", static_cast<long long>(clock.elapsed()));
    std::printf("object dialog apply, slowest of the label: %s\n", slowestApply(window).constData());

    // Opening must not slow down with the number of windows already open.
    QTemporaryDir folder;
    constexpr int kWindows = 40;
    constexpr int kGroup = 10;
    for (int i = 0; i < kWindows; ++i)
        QFile::copy(sample, folder.filePath(QStringLiteral("sample%1.etk").arg(i)));
    for (int group = 0; group < kWindows / kGroup; ++group) {
        clock.restart();
        for (int i = group * kGroup; i < (group + 1) * kGroup; ++i) {
            if (!open(window, folder.filePath(QStringLiteral("sample%1.etk").arg(i))) || !nextFrame(window)) {
                std::fprintf(stderr, "label window %d did not open\n", i + 1);
                return 1;
            }
        }
        std::printf("per label window %d to %d: %.1f ms\n", group * kGroup + 2, (group + 1) * kGroup + 1,
                    double(clock.elapsed()) / kGroup);
    }
    std::printf("object dialog apply with %d label windows open, slowest: %s\n", kWindows + 1,
                slowestApply(window).constData());

    const QString label = photoAndDatabaseLabel(sample, folder);
    if (label.isEmpty() || !open(window, label) || !nextFrame(window)) {
        std::fprintf(stderr, "the label with a photo and a database field did not open\n");
        return 1;
    }
    auto* view = qvariant_cast<marvolect::LabelView*>(window->property("view"));
    if (!view || !view->loadDatabaseRecords(true)) {
        std::fprintf(stderr, "the records did not load\n");
        return 1;
    }
    std::printf("object dialog apply on a label with a photo and a database field, slowest: %s\n",
                slowestApply(window).constData());
    return 0;
}
