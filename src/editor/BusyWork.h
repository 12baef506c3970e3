#pragma once
// Work that may take seconds (a photo encoded, a large label read or
// written) runs on a worker thread while the window keeps painting under
// the busy cursor. User input waits until the work is done, so nothing the
// user does can change the label under it.

#include <functional>

namespace marvolect {

// Runs `work` to its end and returns then; `work` must not touch objects
// of the GUI thread. Without a GUI application it simply runs here.
void runWhileBusy(const std::function<void()>& work);

} // namespace marvolect
