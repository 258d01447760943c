/*
 * Sends one request line over a Unix stream socket and waits for a one-line reply. send() builds
 * the address and connects. exchange() writes the request plus '\n' and reads the answer, while
 * writeAll() and readLine() deal with partial transfers and interruptions. Each failing step
 * leaves an errno-style code in lastError. send() clears that code first, so errorCode() always
 * describes the latest call.
 */
#include "controlclient.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Closes a file descriptor when the scope ends.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : fd(fd)
    {
    }
    // A negative value, as from a failed socket(), is not closed.
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }

private:
    const int fd;
};

} // namespace

ControlClient::ControlClient(const QString& socketPath, int timeoutMs)
    : path(QFile::encodeName(socketPath)),
      timeoutMs(timeoutMs)
{
}

int ControlClient::errorCode() const
{
    return lastError;
}

bool ControlClient::send(const QByteArray& request)
{
    lastError = 0;
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // sun_path must keep a terminating zero, which the memset supplies, after the copied bytes. A
    // path as long as the field or longer is therefore refused with ENAMETOOLONG rather than cut
    // short.
    if (path.size() >= static_cast<int>(sizeof address.sun_path)) {
        lastError = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));

    // The Descriptor closes the socket on every return below, including after a successful
    // exchange.
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) {
        lastError = errno;
        return false;
    }
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        lastError = errno;
        return false;
    }
    return exchange(socket.get(), request);
}

bool ControlClient::exchange(int fd, const QByteArray& request)
{
    QByteArray answer;
    // Text after the reply's first line feed is dropped. Any reply other than exactly "ok", such
    // as "unknown", counts as EINVAL.
    if (!writeAll(fd, request + '\n') || !readLine(fd, &answer))
        return false;
    if (answer != "ok") {
        lastError = EINVAL;
        return false;
    }
    return true;
}

bool ControlClient::writeAll(int fd, const QByteArray& data)
{
    qint64 written = 0;
    while (written < data.size()) {
        // MSG_NOSIGNAL turns a peer that has already closed into an EPIPE error rather than a
        // SIGPIPE that would end the process. On EINTR the same remaining bytes are sent again.
        const ssize_t n = ::send(fd, data.constData() + written,
                                 static_cast<size_t>(data.size() - written), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            lastError = errno;
            return false;
        }
        written += n;
    }
    return true;
}

bool ControlClient::readLine(int fd, QByteArray* line)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray received;
    while (!received.contains('\n')) {
        // The timeout covers the whole line, not each read. With 10000 ms and a first chunk after
        // 4000 ms, later polls wait at most about 6000 ms. A poll that returns 0 loops back so
        // that this check reports ETIMEDOUT.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            lastError = ETIMEDOUT;
            return false;
        }
        pollfd entry = {fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            lastError = errno;
            return false;
        }
        if (ready == 0)
            continue;
        char buffer[64];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte read means the peer closed before sending a full line, and it is reported as
        // ECONNRESET.
        if (n <= 0) {
            lastError = n < 0 ? errno : ECONNRESET;
            return false;
        }
        received.append(buffer, static_cast<int>(n));
    }
    *line = received.left(received.indexOf('\n'));
    return true;
}
