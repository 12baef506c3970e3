// Program entry: application identity, program language, command line, mode.

#include "language/Translation.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QUrl>
#include <QVariant>

using marvolect::tx;

namespace {

int runInteractive(const QStringList& files)
{
    QVariantList startFiles;
    for (const QString& file : files)
        startFiles.append(QVariant(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath())));
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("startFiles"), startFiles}});
    engine.load(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return QCoreApplication::exec();
}

} // namespace

int runMarvolect(int argc, char** argv)
{
    // Without a display the command-line modes still run: they never show a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("MarvolectVyx-Qt"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.15.0"));
    marvolect::applyProgramLanguage(marvolect::programLanguage());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/Marvolect.ico")));

    QCommandLineParser parser;
    parser.setApplicationDescription(tx("Marvolect Vyx – Etiketteneditor"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("etikett"), tx("Vorhandene .etk-Dateien"),
                                 QStringLiteral("[etikett…]"));
    parser.process(app);

    return runInteractive(parser.positionalArguments());
}

int qMain(int argc, char** argv)
{
    return runMarvolect(argc, argv);
}

int main(int argc, char** argv)
{
    return qMain(argc, argv);
}
