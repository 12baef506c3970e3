/*
 * Starts the main window: registers two QML types once per process, prepares the engine, passes
 * the start files to Main.qml as absolute file URLs in "startFiles", and loads it from the
 * resources.
 */
#include "shell/MainWindowStart.h"

#include "editor/LabelView.h"
#include "shell/QmlStart.h"
#include "shell/WindowLayout.h"

#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QUrl>
#include <QVariant>

namespace marvolect {

bool loadMainWindow(QQmlApplicationEngine& engine, const QStringList& files)
{
    // The static is initialised only on the first call, so the lambda registers the types once;
    // later calls and later engines skip it.
    static const bool registered = [] {
        qmlRegisterType<LabelView>("MarvolectVyx", 1, 0, "LabelView");
        qmlRegisterSingletonType<WindowLayout>("MarvolectVyx", 1, 0, "WindowLayout", &WindowLayout::create);
        return true;
    }();
    Q_UNUSED(registered);
    prepareQmlEngine(engine);
    // Absolute file URLs keep '#', '%', blanks and umlauts in names intact.
    QVariantList startFiles;
    for (const QString& file : files)
        startFiles.append(QVariant(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath())));
    engine.setInitialProperties({{QStringLiteral("startFiles"), startFiles}});
    engine.load(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    return !engine.rootObjects().isEmpty();
}

} // namespace marvolect
