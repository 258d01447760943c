/*
 * Builds a connected pair of loopback TCP sockets on the calling thread: it listens on a free
 * port, connects a client to it and takes the accepted socket out of the listener. If any step
 * fails, one or both pointers stay empty and isConnected reports false, so callers check it before
 * using client() or server(). deliver pushes bytes from the client and blocks until the server
 * side holds them.
 */
#include "socketpair.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

SocketPair::SocketPair()
{
    if (!listener.listen(QHostAddress::LocalHost, 0))
        return;
    clientSocket.reset(new QTcpSocket());
    clientSocket->connectToHost(QHostAddress::LocalHost, listener.serverPort());
    if (!clientSocket->waitForConnected(15000) || !listener.waitForNewConnection(15000))
        return;
    serverSocket.reset(listener.nextPendingConnection());
    if (serverSocket)
        serverSocket->setParent(nullptr);
}

SocketPair::~SocketPair() = default;

bool SocketPair::isConnected() const
{
    return clientSocket && serverSocket && clientSocket->state() == QAbstractSocket::ConnectedState
           && serverSocket->state() == QAbstractSocket::ConnectedState;
}

QTcpSocket* SocketPair::client() const
{
    return clientSocket.get();
}

QTcpSocket* SocketPair::server() const
{
    return serverSocket.get();
}

bool SocketPair::deliver(const QByteArray& bytes, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The target counts bytes already waiting, e.g. 3 buffered plus 5 sent gives 8.
    const qint64 target = serverSocket->bytesAvailable() + bytes.size();
    clientSocket->write(bytes);
    while (clientSocket->bytesToWrite() > 0) {
        // Waits are never below 1 ms, even once the deadline has passed.
        if (!clientSocket->waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    while (serverSocket->bytesAvailable() < target) {
        if (deadline.hasExpired()
            || !serverSocket->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            return serverSocket->bytesAvailable() >= target;
    }
    return true;
}
