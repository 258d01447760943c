#include "controlserver.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

namespace {

// A request is a short word and a number; anything longer is not ours.
const qint64 maxRequestLength = 64;

} // namespace

ControlServer::ControlServer(const QString& socketPath, QObject* parent)
    : QObject(parent),
      path(socketPath),
      lock(socketPath + QStringLiteral(".lock"))
{
    // A running instance never refreshes its lock file, so only a dead
    // owner may make it stale, never its age.
    lock.setStaleLockTime(0);
    server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server, &QLocalServer::newConnection, this, &ControlServer::acceptConnections);
}

ControlServer::~ControlServer()
{
    // Closing removes the socket file; the lock goes with the QLockFile.
    server.close();
}

bool ControlServer::open()
{
    const QString directory = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(directory)) {
        error = QStringLiteral("cannot create %1").arg(directory);
        return false;
    }
    if (!lock.tryLock(0)) {
        error = QStringLiteral("%1 is held by another instance").arg(path);
        return false;
    }
    // The lock is ours, so a socket file still present was left by an
    // instance that did not end cleanly.
    QLocalServer::removeServer(path);
    if (!server.listen(path)) {
        error = server.errorString();
        lock.unlock();
        return false;
    }
    return true;
}

QString ControlServer::errorString() const
{
    return error;
}

void ControlServer::acceptConnections()
{
    while (QLocalSocket* socket = server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        if (socket->bytesAvailable() > 0)
            readRequest(socket);
    }
}

void ControlServer::readRequest(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        const QByteArray request = socket->readLine(maxRequestLength + 1).trimmed();
        socket->write(dispatch(request) ? "ok\n" : "unknown\n");
        socket->flush();
    }
    if (socket->bytesAvailable() > maxRequestLength)
        socket->abort();
}

bool ControlServer::dispatch(const QByteArray& request)
{
    if (request == "ping")
        return true;
    if (request == "stop") {
        emit stopRequested();
        return true;
    }
    if (request == "pause") {
        emit pauseRequested();
        return true;
    }
    if (request == "resume") {
        emit resumeRequested();
        return true;
    }
    const QByteArray commandPrefix("command ");
    if (request.startsWith(commandPrefix)) {
        bool ok = false;
        const int code = request.mid(commandPrefix.size()).toInt(&ok);
        if (!ok)
            return false;
        emit commandRequested(code);
        return true;
    }
    return false;
}
