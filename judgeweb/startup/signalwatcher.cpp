/*
 * Turns SIGTERM and SIGINT into a Qt signal through a socket pair. The handler writes the signal
 * number as one byte into one end, and a QSocketNotifier on the other end wakes the event loop.
 * readSignal() then drains the bytes and emits terminationRequested once per byte. The constructor
 * installs both handlers and keeps the actions they replace, which the destructor restores before
 * closing the pair.
 */
#include "signalwatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler can reach nothing but these: a signal handler has no
// context argument.
int signalPipe[2] = {-1, -1};
struct sigaction previousTerm;
struct sigaction previousInt;

extern "C" void forwardSignal(int signalNumber)
{
    // errno is saved and restored because write() may change it while the interrupted code still
    // relies on its own value.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    // A full pipe only loses a repeated request; nothing to do about it here.
    const ssize_t ignored = ::write(signalPipe[0], &byte, 1);
    (void)ignored;
    errno = savedErrno;
}

bool installHandler(int signalNumber, struct sigaction* previous)
{
    struct sigaction action;
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets most system calls that the signal interrupts continue rather than fail with
    // EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, previous) == 0;
}

QString systemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

void closePipe()
{
    for (int& fd : signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace

SignalWatcher::SignalWatcher(QObject* parent)
    : QObject(parent)
{
    // With non-blocking ends, the handler never stalls on a full buffer, and readSignal() stops
    // once the buffer is empty. If this fails, no handler is installed.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        error = systemError("cannot create the signal channel");
        return;
    }
    notifier.reset(new QSocketNotifier(signalPipe[1], QSocketNotifier::Read));
    connect(notifier.data(), &QSocketNotifier::activated, this, &SignalWatcher::readSignal);
    termInstalled = installHandler(SIGTERM, &previousTerm);
    intInstalled = installHandler(SIGINT, &previousInt);
    watching = termInstalled && intInstalled;
    if (!watching)
        error = systemError("cannot install the signal handlers");
}

SignalWatcher::~SignalWatcher()
{
    // Only the actions actually replaced are restored, and this happens before the pair closes, so
    // no new signal reaches a closed descriptor.
    if (termInstalled)
        ::sigaction(SIGTERM, &previousTerm, nullptr);
    if (intInstalled)
        ::sigaction(SIGINT, &previousInt, nullptr);
    notifier.reset();
    closePipe();
}

bool SignalWatcher::isWatching() const
{
    return watching;
}

QString SignalWatcher::errorString() const
{
    return error;
}

void SignalWatcher::readSignal()
{
    char byte = 0;
    // Two quick signals give two emits. The byte is read unsigned, so the number comes out as it
    // was sent, such as 15 for SIGTERM on Linux.
    while (::read(signalPipe[1], &byte, 1) == 1)
        emit terminationRequested(static_cast<unsigned char>(byte));
}
