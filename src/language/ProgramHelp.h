#pragma once
// The help window over the help pages compiled in under ":/Help".

#include <QString>

class QWindow;

namespace marvolect {

// Shows the one help window (made transient for `parent` when it is created)
// at the start page of the program language, at the anchor `topic` unless it
// is empty. Returns an empty string when the window is shown, else the
// message to show instead (no widget application, no help pages compiled in).
QString showProgramHelp(QWindow* parent, const QString& topic);

} // namespace marvolect
