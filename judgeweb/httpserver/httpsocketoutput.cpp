#include "httpsocketoutput.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <cerrno>
#include <sys/socket.h>

namespace tarnvik {

qint64 HttpSocketOutput::write(QTcpSocket* socket, const char* data, qint64 size)
{
    qint64 sent = 0;
    const qintptr descriptor = socket->socketDescriptor();
    if (size > 0 && descriptor >= 0 && socket->bytesToWrite() == 0
        && socket->state() == QAbstractSocket::ConnectedState
        && !qobject_cast<const QSslSocket*>(socket)) {
        ssize_t written = -1;
        do {
            written = ::send(int(descriptor), data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (written < 0 && errno == EINTR);
        // On an error the socket's own write finds it again and reports it.
        if (written > 0)
            sent = written;
    }
    if (sent == size)
        return size;
    const qint64 queued = socket->write(data + sent, size - sent);
    if (queued < 0)
        return sent > 0 ? sent : -1;
    return sent + queued;
}

qint64 HttpSocketOutput::pending(const QTcpSocket* socket)
{
    qint64 bytes = socket->bytesToWrite();
    // A TLS socket reports only plain text not yet encrypted; the encrypted
    // records wait in a buffer of their own.
    if (const auto* sslSocket = qobject_cast<const QSslSocket*>(socket))
        bytes += sslSocket->encryptedBytesToWrite();
    return bytes;
}

bool HttpSocketOutput::drainTo(QTcpSocket* socket, qint64 limit, int stallTimeout)
{
    while (pending(socket) > limit) {
        if (socket->state() != QAbstractSocket::ConnectedState) {
            socket->abort();
            return false;
        }
        if (!socket->waitForBytesWritten(qMax(stallTimeout, 1))) {
            // No progress within the time-out (or an error): give up on the peer.
            socket->abort();
            return false;
        }
    }
    return true;
}

} // namespace tarnvik
