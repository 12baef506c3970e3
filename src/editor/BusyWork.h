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

// Runs `work` to its end and returns then; `work` must not touch objects
// of the GUI thread. Work on fewer than kBusyWorkBytes bytes, or without a
// GUI application, simply runs here.
void runWhileBusy(qint64 bytes, const std::function<void()>& work);

} // namespace marvolect
