#pragma once
// SIGTERM, SIGINT, SIGHUP and SIGQUIT end a print cleanly instead of killing it halfway: the
// batch print takes them as its cancel request, the window quits its event
// loop and its print tasks cancel. Either way the print's temporary files
// and unprinted variable values go, and the pages a queue already took
// keep their numbers.

class QCoreApplication;

namespace marvolect {

// Catches SIGTERM, SIGINT, SIGHUP and SIGQUIT from now on, those the
// caller ignores aside. A second signal ends the program at once, as
// without this.
void catchTerminationSignals();

// The signal caught, or 0.
int terminationSignal();

// Quits the application's event loop when a signal is caught.
void quitOnTerminationSignal(QCoreApplication& app);

// When a signal was caught, ends the program by that signal (so a caller
// sees how it ended); otherwise returns.
void endByTerminationSignal();

} // namespace marvolect
