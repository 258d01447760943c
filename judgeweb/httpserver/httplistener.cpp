#include "httplistener.h"

#include "httpconnectionhandler.h"
#include "httpconnectionhandlerpool.h"

#include <QHostAddress>
#include <QMetaType>
#include <QSettings>
#include <QTcpSocket>

namespace tarnvik {

HttpListener::HttpListener(const QSettings* settings, HttpRequestHandler* requestHandler,
                           QObject* parent)
    : QTcpServer(parent),
      settings(settings),
      requestHandler(requestHandler)
{
    // The hand-over to a connection thread is a queued call that carries the
    // descriptor by this type name.
    qRegisterMetaType<tSocketDescriptor>("tSocketDescriptor");
    listen();
}

HttpListener::~HttpListener()
{
    close();
}

void HttpListener::listen()
{
    if (!pool)
        pool.reset(new HttpConnectionHandlerPool(settings, requestHandler));
    const QString host = settings ? settings->value(QStringLiteral("host")).toString() : QString();
    const quint16 port =
        quint16((settings ? settings->value(QStringLiteral("port")).toUInt() : 0u) & 0xFFFFu);
    const QHostAddress address =
        host.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(host);
    if (address.isNull()) {
        // A null address would quietly mean "every address".
        qCritical("HttpListener: Cannot bind on port %i: %s", int(port),
                  qPrintable(QStringLiteral("invalid host address \"%1\"").arg(host)));
        return;
    }
    QTcpServer::listen(address, port);
    if (!isListening())
        qCritical("HttpListener: Cannot bind on port %i: %s", int(port), qPrintable(errorString()));
}

void HttpListener::close()
{
    QTcpServer::close();
    pool.reset();
}

HttpConnectionHandlerPool* HttpListener::getPool() const
{
    return pool.get();
}

void HttpListener::incomingConnection(tSocketDescriptor socketDescriptor)
{
    // A client over its share of connections is turned away like a full
    // pool, before it costs a thread.
    const QByteArray client = pool ? pool->clientKeyOf(socketDescriptor) : QByteArray();
    HttpConnectionHandler* handler = pool ? pool->getConnectionHandler(client) : nullptr;
    if (handler) {
        QMetaObject::invokeMethod(handler, "handleConnection", Qt::QueuedConnection,
                                  Q_ARG(tSocketDescriptor, socketDescriptor),
                                  Q_ARG(QByteArray, client));
        return;
    }
    rejectConnection(socketDescriptor);
}

void HttpListener::rejectConnection(tSocketDescriptor socketDescriptor)
{
    // Costs no thread: the listener writes the fixed reply itself.
    auto* socket = new QTcpSocket(this);
    socket->setSocketDescriptor(socketDescriptor);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->deleteLater();
        return;
    }
    socket->write(
        "HTTP/1.1 503 too many connections\r\nConnection: close\r\n\r\nToo many connections\r\n");
    socket->disconnectFromHost();
}

} // namespace tarnvik
