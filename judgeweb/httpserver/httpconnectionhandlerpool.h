#ifndef HTTPSERVER_HTTPCONNECTIONHANDLERPOOL_H
#define HTTPSERVER_HTTPCONNECTIONHANDLERPOOL_H

#include <QList>
#include <QMutex>
#include <QObject>
#include <QTimer>

#include <memory>

class QSettings;
class QSslConfiguration;

namespace tarnvik {

class HttpConnectionHandler;
class HttpRequestHandler;

// The connection handlers of a listener. Grows on demand up to
// "maxThreads"; each cleanup tick removes at most one idle handler beyond
// "minThreads", so bursts do not cause thread churn. Holds the optional
// TLS configuration shared read-only by every handler.
class HttpConnectionHandlerPool : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(HttpConnectionHandlerPool)
public:
    HttpConnectionHandlerPool(const QSettings* settings, HttpRequestHandler* requestHandler);
    ~HttpConnectionHandlerPool() override;

    // An idle handler, already marked busy, or null when the pool is full.
    HttpConnectionHandler* getConnectionHandler();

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
    QList<HttpConnectionHandler*> pool;
    QTimer cleanupTimer;
    mutable QMutex mutex;
    std::unique_ptr<QSslConfiguration> sslConfiguration;
};

} // namespace tarnvik

#endif // HTTPSERVER_HTTPCONNECTIONHANDLERPOOL_H
