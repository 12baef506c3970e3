#pragma once
// What every QML engine of the program needs before it loads a file: the
// Basic controls style and the menu symbols (the program and the GUI tests
// start their engines through this one function).

class QQmlEngine;

namespace marvolect {

void prepareQmlEngine(QQmlEngine& engine);

} // namespace marvolect
