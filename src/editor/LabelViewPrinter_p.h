#pragma once
// The printer queries the canvas needs, kept in one place while the
// printing layer is not yet part of the editor's build.

#include <QByteArray>
#include <QHash>
#include <QSizeF>
#include <QString>

namespace marvolect {

// The largest paper of the printer in mm; (-1, -1) when unknown.
QSizeF editorMaximumPaper(const QString& printer);
// The printer's resolution for the settings; 0 when unknown.
int editorResolutionDpi(const QString& printer, const QByteArray& settings);
// A label's driver settings as one blob.
QByteArray editorJoinedSettings(const QByteArray& devmode, const QHash<QString, QString>& options);

} // namespace marvolect
