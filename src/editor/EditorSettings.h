#pragma once
// The program's settings store.

#include <QSettings>

#include <functional>
#include <memory>

namespace marvolect {

// A fresh settings object for one read or write. Organisation and
// application are named here because the application object has none.
QSettings applicationSettings();

// ---- The predecessor program's settings ----
// Users moving over from the predecessor find its locks, start-up label,
// label folder and settings password again. That program never ran on this
// platform, so by default there are none; tests install their own store.
// An empty function restores the default.
using PredecessorSettingsProvider = std::function<std::unique_ptr<QSettings>()>;
void setPredecessorSettingsProvider(PredecessorSettingsProvider provider);
// The predecessor's settings when they are consulted, else null.
std::unique_ptr<QSettings> vclSettings();

} // namespace marvolect
