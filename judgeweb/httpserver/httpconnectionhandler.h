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

class HttpRequest;
class HttpRequestHandler;
class HttpResponse;

// Serves one connection at a time on a thread of its own: reads requests,
// lets the request handler answer them, keeps the connection for the next
// request or closes it. Enforces the read time-out and answers over-long
// requests with a fixed 413 reply.
//
// One connection, step by step: the listener marks the handler busy and
// queues handleConnection() with the accepted descriptor, which adopts it
// into the handler's reusable socket (TLS starts here when configured) and
// starts the read timer. Each readyRead runs read(): bytes go into the
// current HttpRequest until it is complete (or aborted: 413 and close);
// serveRequest() then hands it with a fresh HttpResponse to the request
// handler, finishes the response, and decideClose() keeps the connection
// (timer restarted, next request) or closeConnection() flushes and
// disconnects. disconnected() or the read time-out ends the connection and
// makes the handler idle for the next one.
class HttpConnectionHandler : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(HttpConnectionHandler)
public:
    HttpConnectionHandler(const QSettings* settings, HttpRequestHandler* requestHandler,
                          const QSslConfiguration* sslConfiguration = nullptr);
    // Ends and joins the thread; call from the thread that created the handler.
    ~HttpConnectionHandler() override;

    bool isBusy() const;
    void setBusy();

public slots:
    void handleConnection(tSocketDescriptor socketDescriptor);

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
    bool reading = false;
};

} // namespace tarnvik

#endif // HTTPSERVER_HTTPCONNECTIONHANDLER_H
