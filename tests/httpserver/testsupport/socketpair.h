#ifndef TESTS_HTTPSERVER_SOCKETPAIR_H
#define TESTS_HTTPSERVER_SOCKETPAIR_H

#include <QByteArray>
#include <QTcpServer>

#include <memory>

class QTcpSocket;

// Two connected loopback TCP sockets living on the calling thread, for
// feeding exact bytes to code that reads from a server-side socket.
class SocketPair
{
public:
    SocketPair();
    ~SocketPair();

    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;

    bool isConnected() const;
    QTcpSocket* client() const;
    QTcpSocket* server() const;

    // Writes from the client and waits until the server side has them all.
    bool deliver(const QByteArray& bytes, int timeoutMs = 15000);

private:
    QTcpServer listener;
    std::unique_ptr<QTcpSocket> clientSocket;
    std::unique_ptr<QTcpSocket> serverSocket;
};

#endif // TESTS_HTTPSERVER_SOCKETPAIR_H
