#ifndef HTTPSERVER_HTTPLISTENER_H
#define HTTPSERVER_HTTPLISTENER_H

#include "httptypes.h"

#include <QTcpServer>

#include <memory>

class QSettings;

namespace tarnvik {

class HttpConnectionHandlerPool;
class HttpRequestHandler;

// Accepts TCP connections on the configured "host" and "port" and hands
// each one to an idle connection handler of its pool. When every handler
// is busy and the pool is full, it answers with a fixed 503 reply itself.
// Listens from construction until close() or destruction.
class HttpListener : public QTcpServer
{
    Q_OBJECT
    Q_DISABLE_COPY(HttpListener)
public:
    HttpListener(const QSettings* settings, HttpRequestHandler* requestHandler,
                 QObject* parent = nullptr);
    ~HttpListener() override;

    // Starts listening; a failure is logged and leaves the listener idle.
    void listen();
    // Stops listening and ends every connection thread.
    void close();

protected:
    void incomingConnection(tSocketDescriptor socketDescriptor) override;

private:
    // Tests look inside through this friend (tests/httpserver/testsupport).
    friend class HttpServerTestAccess;
    // The pool of connection handlers, or null while closed.
    HttpConnectionHandlerPool* getPool() const;

    void rejectConnection(tSocketDescriptor socketDescriptor);

    const QSettings* settings;
    HttpRequestHandler* requestHandler;
    std::unique_ptr<HttpConnectionHandlerPool> pool;
};

} // namespace tarnvik

#endif // HTTPSERVER_HTTPLISTENER_H
