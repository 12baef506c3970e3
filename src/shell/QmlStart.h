#pragma once
// What every QML engine of the program needs before it loads a file: the
// Basic controls style, the menu symbols and the "MarvolectVyx" types (the
// program and the GUI tests start their engines through this one function),
// and the start of the main window.

#include <QStringList>
#include <QUrl>

class QQmlApplicationEngine;
class QQmlEngine;

namespace marvolect {

void prepareQmlEngine(QQmlEngine& engine);

// Prepares the engine, hands it the start files as "startFiles" (absolute
// file URLs in the given order) and loads the main window; false when the
// QML could not be loaded (the engine has reported why).
bool loadMainWindow(QQmlApplicationEngine& engine, const QStringList& files);

// The resource URL of the program's QML component of that name, in whichever
// window's folder under qml/ it lives (the GUI tests and the screenshot tool
// open single dialogs by name); an URL to a missing file when there is none.
QUrl qmlComponentUrl(const QString& name);

} // namespace marvolect
