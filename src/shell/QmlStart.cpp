#include "shell/QmlStart.h"

#include "shell/MenuSymbols.h"

#include <QQmlEngine>
#include <QQuickStyle>

namespace marvolect {

void prepareQmlEngine(QQmlEngine& engine)
{
    // The controls customise their backgrounds, which the Basic style allows
    // everywhere (the default on Linux would be Fusion). The style holds for
    // the process and may only be chosen before the controls are first loaded.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        return true;
    }();
    Q_UNUSED(styled);
    engine.addImageProvider(QStringLiteral("menusymbols"), new MenuSymbols);
}

} // namespace marvolect
