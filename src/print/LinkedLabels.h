#pragma once
// Linked labels (print groups): the link text of a label's print settings,
// one "Datei.etk=Menge" line per label printed after it.

#include <QString>

namespace marvolect {

// The link text of a label saved from `fromLabelPath` to `toLabelPath`:
// relative links to existing files are made relative to the new folder
// (native separators); every other line stays as it was.
QString rebaseLinkedLabels(const QString& links, const QString& fromLabelPath, const QString& toLabelPath);

} // namespace marvolect
