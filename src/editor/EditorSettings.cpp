#include "editor/EditorSettings.h"

#include "language/SettingsStore.h"

namespace marvolect {

QSettings applicationSettings()
{
    return programSettings();
}

// ---- The predecessor program's settings ----

namespace {

// GUI thread only, like every user of the settings.
PredecessorSettingsProvider& predecessorProvider()
{
    static PredecessorSettingsProvider provider;
    return provider;
}

} // namespace

void setPredecessorSettingsProvider(PredecessorSettingsProvider provider)
{
    predecessorProvider() = std::move(provider);
}

std::unique_ptr<QSettings> vclSettings()
{
    // The predecessor kept its values where the program's own native store
    // lives; with another store format they are left alone. Its registry
    // path is never handed to QSettings here: on this platform that would
    // create a file of that name in the working folder.
    const PredecessorSettingsProvider& provider = predecessorProvider();
    if (QSettings::defaultFormat() != QSettings::NativeFormat || !provider)
        return nullptr;
    return provider();
}

} // namespace marvolect
