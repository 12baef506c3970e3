#pragma once
// The map "program/preferences" of the settings store, shared by the
// preferences and the settings password. Read, changed and written back as
// a whole, so several views and program instances agree on it.

#include <QVariantMap>

namespace marvolect {

QVariantMap storedProgramPreferences();
// Writes the map and flushes the store; false when the store reports an error.
bool storeProgramPreferences(const QVariantMap& preferences);

} // namespace marvolect
