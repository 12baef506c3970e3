#pragma once
// The program's settings store: QSettings objects made on demand under one
// organisation and application name (the application object names none).
// The store holds the settings password's entry and the database profiles,
// and the key that protects the profiles' passwords lies beside it, so its
// folder is the user's alone (0700) and so is its file (0600), whatever the
// umask.

#include <QSettings>

namespace marvolect {

// A fresh object of the store in `format`, its folder and file made
// private first: missing ones are made so, existing ones are narrowed.
QSettings programSettings(QSettings::Format format = QSettings::defaultFormat());

} // namespace marvolect
