// Main window speed: milliseconds from loading Main.qml to its first frame,
// to a shown window with the sample label, and per label window while 40
// are opened one after another, in groups of ten. Prints its figures;
// offscreen by default.

#include "shell/QmlStart.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QQmlApplicationEngine>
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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit()); // no stored geometry or labels of the user
    QApplication app(argc, argv);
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
    return 0;
}
