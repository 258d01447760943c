#include "httpsocketoutput.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace tarnvik {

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
