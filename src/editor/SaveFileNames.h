#pragma once
// The file a save dialog hands back, as desktop programs make it: a bare
// name takes the extension of the chosen file type. Internal to the editor.

#include <QString>
#include <QStringList>

namespace marvolect {

// The plain extensions of a name filter ("PNG (*.png *.PNG)" gives "png"
// and "PNG"); patterns with other wildcards give none.
QStringList filterExtensions(const QString& nameFilter);

// The path with the first extension of the chosen filter added when its
// name ends in none of the extensions the filters offer ("etiketten"
// becomes "etiketten.etk", "Lager 1.5" becomes "Lager 1.5.etk"); unchanged
// when the chosen filter has no extension.
QString withFilterExtension(const QString& path, const QStringList& nameFilters, const QString& chosenFilter);

} // namespace marvolect
