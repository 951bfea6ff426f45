/*
 * Carries a signal out of its handler into the event loop: onSignal() sets a flag and writes the
 * signal's number as one byte to a socket, and a notifier on the other end reads it and emits
 * exitRequested().
 */
#include "platform/ExitSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalSockets[2] = {-1, -1};
std::atomic<bool> signalReceived = false;
static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");

void onSignal(int number)
{
    signalReceived = true;
    const char byte = char(number);
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(signalSockets[1], &byte, 1);
    errno = saved;
}

} // namespace

ExitSignals::ExitSignals(QObject *parent)
    : QObject(parent)
{
    // The pair is kept for the whole process, so a later object reuses it. Non-blocking, so that a
    // full socket cannot stall the handler and the read loop ends.
    if (signalSockets[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalSockets[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        while (::read(signalSockets[0], &byte, 1) == 1)
            Q_EMIT exitRequested(int(byte));
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
}

bool ExitSignals::received()
{
    return signalReceived;
}

ExitSignals::~ExitSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
}
