#ifndef HTTPSERVER_HTTPCONNECTIONHANDLERPOOL_H
#define HTTPSERVER_HTTPCONNECTIONHANDLERPOOL_H

#include "httptypes.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QTimer>

#include <memory>

class QSettings;
class QSslConfiguration;

namespace tarnvik {

class HttpConnectionHandler;
class HttpConnectionPolicy;
class HttpRequestHandler;

// The connection handlers of a listener. Grows on demand up to
// "maxThreads"; each cleanup tick removes at most one idle handler beyond
// "minThreads", so bursts do not cause thread churn. Holds the optional
// TLS configuration and the connection policy (keep-alive time,
// connections per address, trusted proxies) shared by every handler.
class HttpConnectionHandlerPool : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(HttpConnectionHandlerPool)
public:
    HttpConnectionHandlerPool(const QSettings* settings, HttpRequestHandler* requestHandler);
    ~HttpConnectionHandlerPool() override;

    // An idle handler, already marked busy, or null when the pool is full
    // or the client (clientKey, see clientKeyOf) holds all the connections
    // one address may. The handler gives the client's slot back when the
    // connection ends, if the caller passes the key on to it.
    HttpConnectionHandler* getConnectionHandler(const QByteArray& clientKey = QByteArray());

    // The key the per-address count knows the connection's client by;
    // empty when connections are not counted per address.
    QByteArray clientKeyOf(tSocketDescriptor socketDescriptor) const;

public slots:
    void cleanup();

private:
    // Tests look inside through this friend (tests/httpserver/testsupport).
    friend class HttpServerTestAccess;
    int handlerCount() const;
    int idleHandlerCount() const;
    bool isSslEnabled() const;

    void loadSslConfig();
    QString absolutePath(const QString& path) const;

    const QSettings* settings;
    HttpRequestHandler* requestHandler;
    std::unique_ptr<HttpConnectionPolicy> policy;
    QList<HttpConnectionHandler*> pool;
    QTimer cleanupTimer;
    mutable QMutex mutex;
    std::unique_ptr<QSslConfiguration> sslConfiguration;
};

} // namespace tarnvik

#endif // HTTPSERVER_HTTPCONNECTIONHANDLERPOOL_H
