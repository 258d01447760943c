#ifndef HTTPSERVER_HTTPCONNECTIONHANDLER_H
#define HTTPSERVER_HTTPCONNECTIONHANDLER_H

#include "httptypes.h"

#include <QObject>

#include <atomic>
#include <memory>

class QSettings;
class QSslConfiguration;
class QTcpSocket;
class QThread;
class QTimer;

namespace tarnvik {

class HttpConnectionPolicy;
class HttpRequest;
class HttpRequestHandler;
class HttpResponse;

// Serves one connection at a time on a thread of its own: reads requests,
// lets the request handler answer them, keeps the connection for the next
// request or closes it. Answers over-long requests with a fixed 413 reply
// and requests whose body could be read two ways with a fixed 400 reply.
//
// Two clocks bound how long a client can hold the thread without giving
// it work: a request must arrive whole - line, headers and body - within
// "readTimeout" of its first byte, however steadily it trickles in; and a
// connection waiting for the first byte of a request (a new one, or a kept
// one after its answer) is closed after the idle time "keepAliveTimeout",
// or "readTimeout" when that is shorter.
//
// One connection, step by step: the listener marks the handler busy and
// queues handleConnection() with the accepted descriptor, which adopts it
// into the handler's reusable socket (TLS starts here when configured) and
// starts the idle timer. Each readyRead runs read(): the first byte of a
// request starts its deadline, bytes go into the current HttpRequest until
// it is complete (or aborted: 413 or 400 and close);
// serveRequest() then hands it with a fresh HttpResponse to the request
// handler, finishes the response, and decideClose() keeps the connection
// (idle timer, next request) or closeConnection() flushes and disconnects.
// disconnected() or a time-out ends the connection, gives back its slot of
// the per-address count and makes the handler idle for the next one.
class HttpConnectionHandler : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(HttpConnectionHandler)
public:
    // The policy (keep-alive time, per-address count, trusted proxies) is
    // the pool's; without one a connection has no idle limit of its own.
    HttpConnectionHandler(const QSettings* settings, HttpRequestHandler* requestHandler,
                          const QSslConfiguration* sslConfiguration = nullptr,
                          HttpConnectionPolicy* policy = nullptr);
    // Ends and joins the thread; call from the thread that created the handler.
    ~HttpConnectionHandler() override;

    bool isBusy() const;
    void setBusy();

public slots:
    // clientKey names the slot of the per-address count the listener took
    // for this connection (empty: none), given back when it ends.
    void handleConnection(tSocketDescriptor socketDescriptor,
                          const QByteArray& clientKey = QByteArray());

private slots:
    // Reading: socket events on the handler's thread.
    void read();
    void readTimeout();
    void disconnected();
    // Teardown: the thread has ended, its socket and timer go with it.
    void thread_done();

private:
    // Accepting: the one socket this handler reuses for every connection.
    void createSocket();
    void releaseDescriptor(tSocketDescriptor socketDescriptor);
    int readTimeoutMs() const;
    int idleTimeoutMs() const;
    void releaseClient();

    // Reading: the deadline of a request starts with its first byte.
    void startRequest();
    void refuse(const QByteArray& reply);

    // Serving: one complete request through the request handler.
    bool serveRequest();

    // Deciding: whether the connection stays open for the next request.
    bool decideClose(HttpResponse& response, bool closeRequested) const;

    // Closing: what is still buffered goes out, then the disconnect.
    bool flushSocket();
    void closeConnection();

    const QSettings* settings;
    // Socket and timer live on the handler's thread and are deleted there
    // by thread_done(), hence plain pointers.
    QTcpSocket* socket = nullptr;
    std::unique_ptr<QThread> thread;
    QTimer* readTimer;
    std::unique_ptr<HttpRequest> currentRequest;
    HttpRequestHandler* requestHandler;
    std::atomic<bool> busy{false};
    const QSslConfiguration* sslConfiguration;
    HttpConnectionPolicy* policy;
    QByteArray clientKey;
    bool reading = false;
    bool requestStarted = false;
};

} // namespace tarnvik

#endif // HTTPSERVER_HTTPCONNECTIONHANDLER_H
