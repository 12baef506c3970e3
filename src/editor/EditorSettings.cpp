#include "editor/EditorSettings.h"

namespace marvolect {

QSettings applicationSettings()
{
    return QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("MarvolectVyx"),
                     QStringLiteral("MarvolectVyx-Qt"));
}

} // namespace marvolect
