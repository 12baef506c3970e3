#pragma once
// Loading the main window of the interactive program.

#include <QStringList>

class QQmlApplicationEngine;

namespace marvolect {

// Prepares the engine, hands it the start files as "startFiles" (absolute
// file URLs in the given order) and loads the main window; false when the
// QML could not be loaded (the engine has reported why).
bool loadMainWindow(QQmlApplicationEngine& engine, const QStringList& files);

} // namespace marvolect
