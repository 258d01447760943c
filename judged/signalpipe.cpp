/*
 * Turns SIGTERM and SIGINT into a byte on a non-blocking pipe, so the main thread sleeps in poll()
 * until a signal, a worker's wake() or the timeout.
 */
#include "signalpipe.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

std::atomic<int> signalWriteEnd{-1};
volatile sig_atomic_t stopSignals = 0;

constexpr char stopByte = 's';
constexpr char wakeByte = 'w';

void onStopSignal(int number)
{
    // write() may change errno under the interrupted code.
    const int savedErrno = errno;
    // A first signal counts to 1 and writes its byte; a second finds the count above 0 and
    // re-raises with the default action.
    if (stopSignals++ > 0) {
        // Asked twice: leave now.
        std::signal(number, SIG_DFL);
        ::raise(number);
    }
    const int fd = signalWriteEnd.load();
    if (fd >= 0) {
        const char byte = stopByte;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

SignalPipe::SignalPipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_read = fds[0];
    m_write = fds[1];
    signalWriteEnd = m_write;
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

SignalPipe::~SignalPipe()
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    signalWriteEnd = -1;
    if (m_read >= 0) {
        ::close(m_read);
        ::close(m_write);
    }
}

void SignalPipe::wake()
{
    const char byte = wakeByte;
    [[maybe_unused]] const ssize_t written = ::write(m_write, &byte, 1);
}

bool SignalPipe::wait(int timeoutMs)
{
    struct pollfd entry = {m_read, POLLIN, 0};
    const int ready = ::poll(&entry, 1, timeoutMs);
    if (ready > 0) {
        char buffer[64];
        // Drains the pipe, so several bytes make one wake-up; the answer comes from the signal
        // count, not from which bytes arrived.
        while (::read(m_read, buffer, sizeof buffer) > 0) {}
    }
    return stopSignals > 0;
}
