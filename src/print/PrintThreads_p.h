#pragma once
// Module-internal: the threads a print prepares labels and paints pages on,
// kept from one job to the next. A thread's fonts and paint caches are
// built with its first label and serve every later job; starting threads
// and loading fonts anew cost a short job more than its labels.

class QThreadPool;

namespace marvolect {

// The pool, started with the first print; null without an application
// object. Its threads never expire and end before the application object
// does: what they hold belongs to the application's font database.
// Tasks on it must not wait for other tasks on it.
QThreadPool* printThreadPool();

// Ends the pool's threads now; the next print starts them again.
void endPrintThreads();

} // namespace marvolect
