/*
 * Carries termination signals from a handler into the Qt event loop. The handler writes the
 * signal's number as one byte to a socket pair, a notifier on the other end wakes readPending, and
 * that emits `received` for each byte. The write end is a process-wide variable, which also marks
 * the pair as taken.
 */
#include "utils/termination_signals.h"

#include <QtCore/QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace palvero {

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

// The handler has nowhere else to find the pipe: a signal carries no context.
volatile sig_atomic_t gWriteFd = -1;

void onSignal(int signal)
{
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    if (gWriteFd >= 0)
        [[maybe_unused]] const ssize_t written = ::write(gWriteFd, &number, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    // A second object in the same process stops here and stays inactive.
    if (gWriteFd >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, _fds) != 0)
        return;
    // Set before the handlers are installed, so that the first signal already finds the pipe. A
    // signal that comes before the notifier exists waits there as a byte.
    gWriteFd = _fds[0];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    _notifier = new QSocketNotifier(_fds[1], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
}

TerminationSignals::~TerminationSignals()
{
    if (!_notifier)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // The handlers go before the descriptors are closed, so that no late signal writes to a closed
    // or reused one.
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    gWriteFd = -1;
    ::close(_fds[0]);
    ::close(_fds[1]);
}

QString TerminationSignals::nameOf(int signal)
{
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

void TerminationSignals::readPending()
{
    unsigned char numbers[16];
    ssize_t count = 0;
    // The socket is non-blocking, so read fails once it is empty and ends the loop.
    while ((count = ::read(_fds[1], numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            Q_EMIT received(numbers[i]);
    }
}

} // namespace palvero
