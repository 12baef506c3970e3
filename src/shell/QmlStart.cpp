#include "shell/QmlStart.h"

#include "editor/FileChooser.h"
#include "editor/LabelView.h"
#include "shell/MenuSymbols.h"
#include "shell/SqlHighlighter.h"
#include "shell/TextMenuFilter.h"
#include "shell/WindowLayout.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QEvent>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QtQml/qqml.h>
#include <QQuickStyle>
#include <QTranslator>
#include <QUrl>
#include <QVariant>

namespace marvolect {

namespace {

// On its first load a QQmlApplicationEngine installs Qt's translations for
// the system locale, ahead of those of the program language: the English
// program under a German locale showed "Strg" and German file dialogs. Qt's
// texts come with the program language, so the engine's go as they come
// (each installation announces itself with a LanguageChange), before any
// QML has read them.
class EngineTranslatorsDropped : public QObject
{
public:
    explicit EngineTranslatorsDropped(QQmlEngine& engine)
        : engine(engine)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EngineTranslatorsDropped() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange) {
            for (QTranslator* translator : engine.findChildren<QTranslator*>())
                QCoreApplication::removeTranslator(translator);
        }
        return false;
    }

private:
    QQmlEngine& engine;
};

// Qt 6.8 collects the QML heap in steps between events. A QML file used for
// the first time while a collection is sweeping makes Qt mark its new objects
// without a mark stack, and the program crashes (seen opening windows and
// menus under load). Collections run whole, as in earlier Qt versions. Each
// engine reads this when it is made, so it is set with the application object.
void collectQmlGarbageWhole()
{
    if (!qEnvironmentVariableIsSet("QV4_GC_TIMELIMIT"))
        qputenv("QV4_GC_TIMELIMIT", "0");
}
Q_COREAPP_STARTUP_FUNCTION(collectQmlGarbageWhole)

} // namespace

void prepareQmlEngine(QQmlEngine& engine)
{
    // The controls customise their backgrounds, which the Basic style allows
    // everywhere (the default on Linux would be Fusion). The style holds for
    // the process and may only be chosen before the controls are first loaded.
    // The program's own types are registered once per process as well.
    static const bool prepared = [] {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        qmlRegisterType<LabelView>("MarvolectVyx", 1, 0, "LabelView");
        qmlRegisterType<FileChooser>("MarvolectVyx", 1, 0, "FileChooser");
        // One object for the program's every window (and engine).
        qmlRegisterSingletonType<OpenChoosers>("MarvolectVyx", 1, 0, "OpenChoosers", [](QQmlEngine*, QJSEngine*) {
            QObject* choosers = OpenChoosers::instance();
            QJSEngine::setObjectOwnership(choosers, QJSEngine::CppOwnership);
            return choosers;
        });
        qmlRegisterSingletonType<WindowLayout>("MarvolectVyx", 1, 0, "WindowLayout", &WindowLayout::create);
        qmlRegisterType<SqlHighlighter>("MarvolectVyx", 1, 0, "SqlHighlighter");
        qmlRegisterType<TextMenuFilter>("MarvolectVyx", 1, 0, "TextMenuFilter");
        return true;
    }();
    Q_UNUSED(prepared);
    engine.addImageProvider(QStringLiteral("menusymbols"), new MenuSymbols);
}

bool loadMainWindow(QQmlApplicationEngine& engine, const QStringList& files)
{
    prepareQmlEngine(engine);
    // Absolute file URLs keep '#', '%', blanks and umlauts in names intact.
    QVariantList startFiles;
    for (const QString& file : files)
        startFiles.append(QVariant(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath())));
    engine.setInitialProperties({{QStringLiteral("startFiles"), startFiles}});
    const EngineTranslatorsDropped programLanguageOnly(engine);
    engine.load(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    return !engine.rootObjects().isEmpty();
}

QUrl qmlComponentUrl(const QString& name)
{
    const QString file = name + QStringLiteral(".qml");
    QDirIterator it(QStringLiteral(":/qml"), {file}, QDir::Files, QDirIterator::Subdirectories);
    return QUrl(QStringLiteral("qrc") + (it.hasNext() ? it.next() : QStringLiteral(":/qml/") + file));
}

} // namespace marvolect
