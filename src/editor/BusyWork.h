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
// GUI application, simply runs here. The menus that are open close first:
// the one whose command started the work would stay drawn open over it.
//
// With `cancel`, Escape and cancelBusyWork() (the shown control named
// kBusyCancelControl calls it) call `cancel` on the GUI thread and end the
// wait at once: the result is then false, and `work` goes on on its own
// until `cancel` makes it end, so it must own everything it touches (the
// program waits for such work before it ends). Every other input is
// dropped meanwhile rather than kept for later: keys typed against a busy
// window should not act on what the work leaves behind. True when `work`
// ran to its end.
bool runWhileBusy(qint64 bytes, const std::function<void()>& work, const std::function<void()>& cancel = {});

// Cancels the cancellable work running under runWhileBusy, if any.
void cancelBusyWork();

// Closes every menu the program's windows show.
void dismissOpenMenus();

} // namespace marvolect
