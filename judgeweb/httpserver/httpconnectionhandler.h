#ifndef TARNVIK_HTTPCONNECTIONHANDLER_H
#define TARNVIK_HTTPCONNECTIONHANDLER_H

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

/**
  Serves one connection at a time on a thread of its own: reads requests,
  lets the request handler answer them, keeps the connection for the next
  request or closes it. Enforces the read time-out and answers over-long
  requests with a fixed 413 reply.
*/
class HttpConnectionHandler : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(HttpConnectionHandler)
public:
    HttpConnectionHandler(const QSettings* settings, HttpRequestHandler* requestHandler,
                          const QSslConfiguration* sslConfiguration = nullptr);
    /** Ends and joins the thread; call from the thread that created the handler. */
    ~HttpConnectionHandler() override;

    bool isBusy() const;
    void setBusy();

public slots:
    void handleConnection(tSocketDescriptor socketDescriptor);

private slots:
    void readTimeout();
    void read();
    void disconnected();
    void thread_done();

private:
    void createSocket();
    int readTimeoutMs() const;
    bool serveRequest();
    bool decideClose(HttpResponse& response, bool closeRequested) const;
    bool flushSocket();
    void closeConnection();
    void releaseDescriptor(tSocketDescriptor socketDescriptor);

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

#endif // TARNVIK_HTTPCONNECTIONHANDLER_H
