#include "shell/QmlStart.h"

#include "editor/LabelView.h"
#include "shell/MenuSymbols.h"

#include <QQmlEngine>
#include <QtQml/qqml.h>
#include <QQuickStyle>

namespace marvolect {

void prepareQmlEngine(QQmlEngine& engine)
{
    // The controls customise their backgrounds, which the Basic style allows
    // everywhere (the default on Linux would be Fusion). The style holds for
    // the process and may only be chosen before the controls are first loaded.
    // The program's own types are registered once per process as well.
    static const bool prepared = [] {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        qmlRegisterType<LabelView>("MarvolectVyx", 1, 0, "LabelView");
        return true;
    }();
    Q_UNUSED(prepared);
    engine.addImageProvider(QStringLiteral("menusymbols"), new MenuSymbols);
}

} // namespace marvolect
