/*
 * Fixed answers for the canvas's printer queries: no known largest paper, no resolution, and the
 * settings blob returned unchanged.
 */
#include "editor/LabelViewPrinter_p.h"

namespace marvolect {

QSizeF editorMaximumPaper(const QString&)
{
    return QSizeF(-1, -1);
}

int editorResolutionDpi(const QString&, const QByteArray&)
{
    return 0;
}

QByteArray editorJoinedSettings(const QByteArray& devmode, const QHash<QString, QString>&)
{
    return devmode;
}

} // namespace marvolect
