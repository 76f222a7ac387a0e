/*
 * Turns termination signals into a Qt signal by the self-pipe method: the handler writes the
 * signal number as one byte into a non-blocking pipe, and a socket notifier on the read end emits
 * received for each byte from the event loop. The pipe is a file-level global because a signal
 * handler cannot reach an object, hence one instance per process.
 */
#include "platform/termination_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

int gPipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

extern "C" void onTerminationSignal(int signalNumber)
{
    // errno is saved around the write, since the interrupted code may be about to read it.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe drops the byte instead of blocking inside the handler.
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (gPipe[0] >= 0)
        throw std::logic_error("TerminationSignals: one per process");
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("TerminationSignals: no pipe");
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
}

TerminationSignals::~TerminationSignals()
{
    // Only signals still handled by this handler are reset, so a handler installed since by
    // another component is left alone.
    for (int sig : kSignals)
        if (installedFor(sig))
            ::signal(sig, SIG_DFL);
    delete notifier_;
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

void TerminationSignals::install()
{
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
}

bool TerminationSignals::installedFor(int signalNumber)
{
    struct sigaction current {};
    if (::sigaction(signalNumber, nullptr, &current) != 0)
        return false;
    return !(current.sa_flags & SA_SIGINFO) && current.sa_handler == onTerminationSignal;
}

void TerminationSignals::readPipe()
{
    unsigned char bytes[16];
    ssize_t n;
    // Reads until the non-blocking pipe is empty, so several signals that arrived together each
    // emit.
    while ((n = ::read(gPipe[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            emit received(bytes[i]);
}
