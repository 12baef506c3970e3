#include "shell/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace marvolect {
namespace {

volatile std::sig_atomic_t caughtSignal = 0;
int wakeRead = -1;  // the event loop's end of the pipe
int wakeWrite = -1; // the handler's end

void onTerminationSignal(int signal)
{
    const int saved = errno;
    caughtSignal = signal;
    if (wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &byte, 1);
    }
    errno = saved;
}

} // namespace

void catchTerminationSignals()
{
    int fds[2];
    if (wakeWrite < 0 && ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = fds[0];
        wakeWrite = fds[1];
    }
    struct sigaction action{};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // The handler goes after the first signal: a second one ends the program.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    // A closed terminal or SSH session (SIGHUP) and SIGQUIT end a print as
    // SIGTERM does. A signal the caller ignores (nohup, a background job)
    // stays ignored.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        struct sigaction current{};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

int terminationSignal()
{
    return caughtSignal;
}

void quitOnTerminationSignal(QCoreApplication& app)
{
    if (wakeRead < 0)
        return;
    auto* notifier = new QSocketNotifier(wakeRead, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    if (caughtSignal != 0)
        QCoreApplication::quit();
}

void endByTerminationSignal()
{
    const int signal = caughtSignal;
    if (signal == 0)
        return;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace marvolect
