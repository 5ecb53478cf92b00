// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/StopSignal.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <QSocketNotifier>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
// The process that listens. A child that was just forked to start the
// script or the printer is still in our process group and still has our
// handler until it runs its program: a Ctrl+C landing in that moment must not
// count twice.
volatile pid_t listener = 0;
volatile sig_atomic_t pipeBroken = 0;

// A second Ctrl+C, SIGTERM, a closed terminal (SIGHUP) and a reader that has
// gone (SIGPIPE) all end the run at once.
constexpr int EndingSignals[] = {SIGTERM, SIGHUP, SIGPIPE};

extern "C" void onStopSignal(int number)
{
    // Only async-signal-safe calls here: the event loop does the rest. The
    // code the signal interrupted may be about to read errno, which a
    // failed write here would change.
    const int savedErrno = errno;
    if (::getpid() == listener) {
        if (number == SIGPIPE)
            pipeBroken = 1;
        // A full pipe drops the byte rather than hang the program in here:
        // the bytes before it already tell the loop to stop.
        const char byte = static_cast<char>(number);
        [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    }
    errno = savedErrno;
}

void setHandler(int number, void (*handler)(int))
{
    struct sigaction action
    {
    };
    action.sa_handler = handler;
    // One stop signal at a time: the next waits until this one's byte is
    // written.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    for (const int ending : EndingSignals)
        sigaddset(&action.sa_mask, ending);
    // A read or write that the signal interrupts goes on: the stop is the
    // event loop's to act on, not a failure of whatever was under way.
    action.sa_flags = SA_RESTART;
    ::sigaction(number, &action, nullptr);
}

} // namespace

StopSignal::StopSignal(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    ::fcntl(signalPipe[1], F_SETFL, ::fcntl(signalPipe[1], F_GETFL) | O_NONBLOCK);
    listener = ::getpid();
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignal::readSignal);
    setHandler(SIGINT, onStopSignal);
    for (const int number : EndingSignals)
        setHandler(number, onStopSignal);
}

StopSignal::~StopSignal()
{
    setHandler(SIGINT, SIG_DFL);
    for (const int number : EndingSignals)
        setHandler(number, SIG_DFL);
    if (signalPipe[0] >= 0) {
        ::close(signalPipe[0]);
        ::close(signalPipe[1]);
        signalPipe[0] = signalPipe[1] = -1;
    }
}

void StopSignal::readSignal()
{
    char byte = 0;
    if (::read(signalPipe[0], &byte, 1) != 1)
        return;
    const int number = byte;
    if (number == SIGINT && ++m_interrupts == 1) {
        Q_EMIT stopRequested();
        return;
    }
    // Ending takes a turn of the event loop; the next signal does not wait.
    // A write to the reader that has gone fails from now on instead.
    setHandler(SIGINT, SIG_DFL);
    for (const int number : EndingSignals)
        setHandler(number, number == SIGPIPE ? SIG_IGN : SIG_DFL);
    Q_EMIT endRequested(number);
}

bool StopSignal::outputClosed()
{
    return pipeBroken != 0;
}
