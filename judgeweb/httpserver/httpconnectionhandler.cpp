#include "httpconnectionhandler.h"

#include "httpconnectionpolicy.h"
#include "httprequest.h"
#include "httprequesthandler.h"
#include "httpresponse.h"
#include "httpsocketoutput.h"

#include <QScopedValueRollback>
#include <QSettings>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <unistd.h>

namespace tarnvik {

namespace {

const QByteArray entityTooLargeReply =
    "HTTP/1.1 413 entity too large\r\nConnection: close\r\n\r\n413 Entity too large\r\n";
const QByteArray badRequestReply =
    "HTTP/1.1 400 bad request\r\nConnection: close\r\n\r\n400 Bad request\r\n";

} // namespace

HttpConnectionHandler::HttpConnectionHandler(const QSettings* settings,
                                             HttpRequestHandler* requestHandler,
                                             const QSslConfiguration* sslConfiguration,
                                             HttpConnectionPolicy* policy)
    : settings(settings),
      thread(new QThread()),
      readTimer(new QTimer()),
      requestHandler(requestHandler),
      sslConfiguration(sslConfiguration),
      policy(policy)
{
    thread->start();
    moveToThread(thread.get());
    readTimer->moveToThread(thread.get());
    readTimer->setSingleShot(true);
    createSocket();
    socket->moveToThread(thread.get());

    connect(socket, &QTcpSocket::readyRead, this, &HttpConnectionHandler::read);
    connect(socket, &QTcpSocket::disconnected, this, &HttpConnectionHandler::disconnected);
    connect(readTimer, &QTimer::timeout, this, &HttpConnectionHandler::readTimeout);
    connect(thread.get(), &QThread::finished, this, &HttpConnectionHandler::thread_done);
}

HttpConnectionHandler::~HttpConnectionHandler()
{
    thread->quit();
    thread->wait(); // the thread object goes with the handler, once nothing runs on it
}

void HttpConnectionHandler::createSocket()
{
    if (sslConfiguration) {
        auto* sslSocket = new QSslSocket();
        sslSocket->setSslConfiguration(*sslConfiguration);
        socket = sslSocket;
    } else {
        socket = new QTcpSocket();
    }
}

bool HttpConnectionHandler::isBusy() const
{
    return busy;
}

void HttpConnectionHandler::setBusy()
{
    busy = true;
}

int HttpConnectionHandler::readTimeoutMs() const
{
    return settings ? settings->value(QStringLiteral("readTimeout"), 10000).toInt() : 10000;
}

int HttpConnectionHandler::idleTimeoutMs() const
{
    const int readTimeout = readTimeoutMs();
    const int keepAlive = policy ? policy->keepAliveTimeoutMs() : 0;
    return keepAlive > 0 ? qMin(keepAlive, readTimeout) : readTimeout;
}

void HttpConnectionHandler::releaseClient()
{
    if (policy)
        policy->counter().release(clientKey);
    clientKey.clear();
}

void HttpConnectionHandler::handleConnection(tSocketDescriptor socketDescriptor,
                                             const QByteArray& client)
{
    busy = true;
    // The socket is reused: a connection attempt aborted at once resets
    // whatever the previous connection left in it (TLS state included).
    socket->connectToHost(QString(), 0, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    socket->abort();
    clientKey = client;

    if (!socket->setSocketDescriptor(socketDescriptor)) {
        qCritical("HttpConnectionHandler (%p): cannot initialize socket: %s",
                  static_cast<void*>(this), qPrintable(socket->errorString()));
        releaseDescriptor(socketDescriptor);
        releaseClient();
        busy = false;
        return;
    }
    // The response writer sends the header block and the body in separate
    // writes; with Nagle's algorithm a small body then waits for the
    // client's delayed acknowledgement of the headers (about 40 ms).
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (sslConfiguration)
        static_cast<QSslSocket*>(socket)->startServerEncryption();
    // Nothing has arrived yet: the connection is idle until it has.
    requestStarted = false;
    readTimer->start(idleTimeoutMs());
    currentRequest.reset();
}

void HttpConnectionHandler::releaseDescriptor(tSocketDescriptor socketDescriptor)
{
    // Nobody else will close a descriptor that could not be adopted.
    ::close(int(socketDescriptor));
}

void HttpConnectionHandler::readTimeout()
{
    closeConnection();
    currentRequest.reset();
    requestStarted = false;
}

void HttpConnectionHandler::startRequest()
{
    // From the first byte on, the whole request has readTimeout to arrive;
    // later bytes do not move the deadline.
    requestStarted = true;
    readTimer->start(readTimeoutMs());
}

void HttpConnectionHandler::refuse(const QByteArray& reply)
{
    socket->readAll(); // unread input would turn the close into a reset
    socket->write(reply);
    closeConnection();
    currentRequest.reset();
    requestStarted = false;
}

void HttpConnectionHandler::read()
{
    // Waiting for output inside a request handler may report new data; the
    // loop below picks it up, so a nested call has nothing to do.
    if (reading)
        return;
    const QScopedValueRollback<bool> guard(reading, true);

    while (socket->bytesAvailable() > 0) {
        if (!currentRequest)
            currentRequest.reset(new HttpRequest(settings));
        if (!requestStarted)
            startRequest();
        while (socket->bytesAvailable() > 0 && currentRequest->getStatus() != HttpRequest::complete
               && currentRequest->getStatus() != HttpRequest::abort) {
            currentRequest->readFromSocket(socket);
        }
        if (currentRequest->getStatus() == HttpRequest::abort) {
            refuse(currentRequest->isBadRequest() ? badRequestReply : entityTooLargeReply);
            return;
        }
        if (currentRequest->getStatus() != HttpRequest::complete)
            continue;
        if (!serveRequest())
            return;
    }
}

bool HttpConnectionHandler::serveRequest()
{
    readTimer->stop();
    requestStarted = false;
    if (policy)
        policy->trustedProxy().resolve(*currentRequest, sslConfiguration != nullptr);
    else
        currentRequest->setSecure(sslConfiguration != nullptr);
    HttpResponse response(socket, readTimeoutMs());
    bool closeRequested = false;
    if (currentRequest->getHeader("Connection").compare("close", Qt::CaseInsensitive) == 0
        || currentRequest->getVersion().compare("HTTP/1.0", Qt::CaseInsensitive) == 0) {
        response.setHeader("Connection", "close");
        closeRequested = true;
    }
    try {
        requestHandler->service(*currentRequest, response);
    } catch (...) {
        qCritical(
            "HttpConnectionHandler (%p): An uncatched exception occured in the request handler",
            static_cast<void*>(this));
    }
    if (!response.hasSentLastPart())
        response.write(QByteArray(), true);

    const bool closing = decideClose(response, closeRequested);
    currentRequest.reset();
    if (closing) {
        closeConnection();
        return false;
    }
    if (socket->state() != QAbstractSocket::ConnectedState)
        return false;
    readTimer->start(idleTimeoutMs());
    return true;
}

bool HttpConnectionHandler::decideClose(HttpResponse& response, bool closeRequested) const
{
    if (closeRequested || response.lengthMismatch())
        return true;
    const QMap<QByteArray, QByteArray>& headers = response.getHeaders();
    if (headers.value("Connection").compare("close", Qt::CaseInsensitive) == 0)
        return true;
    // Without length or chunks the client sees the end of the body only by the close.
    return !headers.contains("Content-Length")
           && headers.value("Transfer-Encoding").compare("chunked", Qt::CaseInsensitive) != 0;
}

bool HttpConnectionHandler::flushSocket()
{
    return HttpSocketOutput::drainTo(socket, 0, readTimeoutMs());
}

void HttpConnectionHandler::closeConnection()
{
    if (flushSocket())
        socket->disconnectFromHost();
}

void HttpConnectionHandler::disconnected()
{
    socket->close();
    readTimer->stop();
    // While read() runs, the request is still in use; read() drops it itself.
    if (!reading)
        currentRequest.reset();
    requestStarted = false;
    releaseClient();
    busy = false;
}

void HttpConnectionHandler::thread_done()
{
    // The handler is going away: closing must not call back into it.
    QObject::disconnect(socket, nullptr, this, nullptr);
    readTimer->stop();
    socket->close();
    currentRequest.reset();
    delete socket;
    socket = nullptr;
    delete readTimer;
    readTimer = nullptr;
}

} // namespace tarnvik
