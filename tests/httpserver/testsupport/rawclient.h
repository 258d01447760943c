#ifndef TESTS_HTTPSERVER_RAWCLIENT_H
#define TESTS_HTTPSERVER_RAWCLIENT_H

#include <QByteArray>
#include <QHostAddress>

#include <memory>

class QTcpSocket;

// A blocking HTTP client for tests that sends raw bytes and reads raw
// bytes, for use on a thread without event loop. With tls, the connection
// is encrypted and any certificate is accepted. Every wait is bounded by a
// deadline.
class RawClient
{
public:
    explicit RawClient(bool tls = false);
    ~RawClient();

    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connectTo(quint16 port, const QHostAddress& address = QHostAddress::LocalHost,
                   int timeoutMs = 15000);
    bool send(const QByteArray& bytes, int timeoutMs = 15000);

    // Reads exactly one response: status line and headers, then the body by
    // "Content-Length", by chunked coding, or until the connection ends.
    // Bytes after it stay buffered for the next call. Returns what arrived
    // (possibly incomplete) when the deadline passes.
    QByteArray readResponse(int timeoutMs = 15000);
    // Everything until the server closes the connection or the deadline.
    QByteArray readUntilClosed(int timeoutMs = 15000);
    // Waits until the server closes; true when it did before the deadline.
    bool waitForClosed(int timeoutMs = 15000);
    // True when the peer has closed the connection.
    bool isClosed() const;
    // Bytes received but not yet returned by a read call.
    QByteArray buffered() const;

    void close();
    QTcpSocket* socket() const;

    // Connects, sends, reads one response and closes.
    static QByteArray exchange(quint16 port, const QByteArray& request, bool tls = false,
                               int timeoutMs = 15000);

private:
    bool fill(int timeoutMs);
    bool completeResponseLength(qint64& length) const;

    std::unique_ptr<QTcpSocket> sock;
    QByteArray buffer;
    bool tls;
    bool peerClosed = false;
};

#endif // TESTS_HTTPSERVER_RAWCLIENT_H
