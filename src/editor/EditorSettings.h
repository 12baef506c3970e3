#pragma once
// The program's settings store.

#include <QSettings>

namespace marvolect {

// A fresh settings object for one read or write. Organisation and
// application are named here because the application object has none.
QSettings applicationSettings();

} // namespace marvolect
