/*
 * Drives one blocking QTcpSocket or QSslSocket and keeps every received byte in one buffer, so
 * that a response is cut out only once its framing says it is complete. fill() is the only place
 * that waits for and reads input and notes that the peer has gone. readResponse() and
 * waitForClosed() loop on it under one QDeadlineTimer, and completeResponseLength() decides from
 * the buffer alone where the first response ends. Bytes beyond that response stay buffered for the
 * next read.
 */
#include "rawclient.h"

#include <QDeadlineTimer>
#include <QList>
#include <QSslSocket>
#include <QTcpSocket>

namespace {

// Adds the bytes the TLS layer has encrypted but not yet passed to the network, so send() does not
// return while ciphertext is still queued.
qint64 pendingOutput(const QTcpSocket* socket)
{
    qint64 bytes = socket->bytesToWrite();
    if (const auto* sslSocket = qobject_cast<const QSslSocket*>(socket))
        bytes += sslSocket->encryptedBytesToWrite();
    return bytes;
}

// Never below 1 ms, so an expired deadline becomes a 1 ms wait rather than 0.
int remaining(const QDeadlineTimer& deadline)
{
    return int(qMax<qint64>(1, deadline.remainingTime()));
}

} // namespace

RawClient::RawClient(bool tls)
    : tls(tls)
{
    if (tls) {
        auto* sslSocket = new QSslSocket();
        // Accepts any server certificate, so a self-signed one passes the handshake.
        sslSocket->setPeerVerifyMode(QSslSocket::VerifyNone);
        sock.reset(sslSocket);
    } else {
        sock.reset(new QTcpSocket());
    }
}

RawClient::~RawClient()
{
    sock->abort();
}

bool RawClient::connectTo(quint16 port, const QHostAddress& address, int timeoutMs)
{
    if (tls) {
        auto* sslSocket = static_cast<QSslSocket*>(sock.get());
        sslSocket->connectToHostEncrypted(address.toString(), port);
        // For TLS, success means the handshake finished, not only the TCP connect.
        return sslSocket->waitForEncrypted(timeoutMs);
    }
    sock->connectToHost(address, port);
    return sock->waitForConnected(timeoutMs);
}

bool RawClient::send(const QByteArray& bytes, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // A short write counts as failure; the loop then waits until nothing is left to write or the
    // deadline passes.
    if (sock->write(bytes) != bytes.size())
        return false;
    while (pendingOutput(sock.get()) > 0) {
        if (deadline.hasExpired() || !sock->waitForBytesWritten(remaining(deadline)))
            return false;
    }
    return true;
}

bool RawClient::fill(int timeoutMs)
{
    // Waits only when nothing is pending and the socket is still connected; a timeout here is not
    // treated as an error.
    if (sock->bytesAvailable() == 0 && sock->state() == QAbstractSocket::ConnectedState)
        sock->waitForReadyRead(qMax(timeoutMs, 1));
    const QByteArray data = sock->readAll();
    buffer.append(data);
    // peerClosed is set only once every byte the socket held has been read, so data that arrived
    // before the close is still returned first.
    if (sock->state() != QAbstractSocket::ConnectedState && sock->bytesAvailable() == 0)
        peerClosed = true;
    return !data.isEmpty();
}

bool RawClient::completeResponseLength(qint64& length) const
{
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    const qint64 bodyStart = headerEnd + 4;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> statusParts = lines.value(0).split(' ');
    const int statusCode = statusParts.value(1).toInt();
    // Replies 1xx, 204 and 304 carry no body, so the response ends at the blank line whatever the
    // headers say; "HTTP/1.1 204 No Content\r\n\r\n" gives headerEnd 23 and length 27.
    if ((statusCode >= 100 && statusCode < 200) || statusCode == 204 || statusCode == 304) {
        length = bodyStart;
        return true;
    }
    qint64 contentLength = -1;
    bool chunked = false;
    // Names are compared in lower case; a later Content-Length overrides an earlier one.
    for (const QByteArray& line : lines.mid(1)) {
        const int colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            contentLength = value.toLongLong();
        else if (name == "transfer-encoding" && value.toLower() == "chunked")
            chunked = true;
    }
    // Chunked coding takes precedence over Content-Length. For the body "5\r\nhello\r\n0\r\n\r\n"
    // the first step moves position 1+2+5+2 = 10 bytes, and the zero chunk adds 1+2+0+2, ending
    // the response 15 bytes after bodyStart.
    if (chunked) {
        qint64 position = bodyStart;
        for (;;) {
            const int lineEnd = buffer.indexOf("\r\n", int(position));
            if (lineEnd < 0)
                return false;
            bool ok = false;
            const qint64 size =
                buffer.mid(int(position), int(lineEnd - position)).toLongLong(&ok, 16);
            if (!ok)
                return false;
            position = lineEnd + 2 + size + 2;
            // A chunk not fully received yet; returning false makes the caller read more.
            if (position > buffer.size())
                return false;
            if (size == 0) {
                length = position;
                return true;
            }
        }
    }
    // With neither framing, no length is known and the response ends only when the peer closes,
    // which readResponse() handles.
    if (contentLength >= 0 && buffer.size() >= bodyStart + contentLength) {
        length = bodyStart + contentLength;
        return true;
    }
    return false;
}

QByteArray RawClient::readResponse(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        qint64 length = 0;
        if (completeResponseLength(length)) {
            const QByteArray response = buffer.left(int(length));
            buffer.remove(0, int(length));
            return response;
        }
        // On close or deadline the whole buffer is returned as is, possibly partial or empty.
        if (peerClosed || deadline.hasExpired()) {
            const QByteArray response = buffer;
            buffer.clear();
            return response;
        }
        fill(remaining(deadline));
    }
}

QByteArray RawClient::readUntilClosed(int timeoutMs)
{
    // The result is ignored: the buffered data comes back whether or not the server closed.
    waitForClosed(timeoutMs);
    const QByteArray data = buffer;
    buffer.clear();
    return data;
}

bool RawClient::waitForClosed(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!peerClosed && !deadline.hasExpired())
        fill(remaining(deadline));
    return peerClosed;
}

bool RawClient::isClosed() const
{
    return peerClosed;
}

QByteArray RawClient::buffered() const
{
    return buffer;
}

void RawClient::close()
{
    // abort() drops pending output and closes at once without waiting.
    sock->abort();
}

QTcpSocket* RawClient::socket() const
{
    return sock.get();
}

QByteArray RawClient::exchange(quint16 port, const QByteArray& request, bool tls, int timeoutMs)
{
    // The client is destroyed on return, and its destructor aborts the connection.
    RawClient client(tls);
    // An empty result stands for a failed connect or send, but also for a reply that never
    // arrived.
    if (!client.connectTo(port, QHostAddress::LocalHost, timeoutMs)
        || !client.send(request, timeoutMs))
        return QByteArray();
    return client.readResponse(timeoutMs);
}
