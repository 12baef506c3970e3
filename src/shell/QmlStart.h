#pragma once
// What every QML engine of the program needs before it loads a file: the
// Basic controls style, the menu symbols and the "MarvolectVyx" types (the
// program and the GUI tests start their engines through this one function).

class QQmlEngine;

namespace marvolect {

void prepareQmlEngine(QQmlEngine& engine);

} // namespace marvolect
