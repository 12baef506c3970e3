#pragma once
// Work that may take seconds (a photo encoded, a large label read or
// written) runs on a worker thread while the window keeps painting under
// the busy cursor. User input waits until the work is done, so nothing the
// user does can change the label under it.

#include <QtGlobal>

#include <functional>

namespace marvolect {

// Files and pictures smaller than this are read, decoded or written in a
// moment: that work runs in place, without an event loop of its own.
constexpr qint64 kBusyWorkBytes = qint64(1) * 1024 * 1024;

// The objectName of the control that cancels cancellable busy work.
inline constexpr char kBusyCancelControl[] = "busyAbort";

// Runs `work` to its end and returns then; `work` must not touch objects
// of the GUI thread. Work on fewer than kBusyWorkBytes bytes, or without a
// GUI application, simply runs here.
//
// With `cancel`, Escape and a click on the shown control named
// kBusyCancelControl call it (on the GUI thread) while the work runs; it
// must make `work` end soon. Every other input is then dropped rather than
// kept for later: keys typed against a busy window should not act on what
// the work leaves behind.
void runWhileBusy(qint64 bytes, const std::function<void()>& work, const std::function<void()>& cancel = {});

} // namespace marvolect
