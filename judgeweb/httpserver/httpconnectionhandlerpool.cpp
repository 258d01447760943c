/*
 * Keeps the connection handlers a listener hands accepted sockets to, reusing idle ones and
 * creating new ones up to "maxThreads". getConnectionHandler first takes a slot of the per-address
 * count from the shared policy, then, under the mutex, marks an idle handler busy or appends a new
 * one; when the pool is full it gives the slot back. A timer runs cleanup, which deletes at most
 * one idle handler beyond "minThreads" per tick. Every handler gets pointers to the policy and TLS
 * configuration the pool owns, and the destructor deletes the handlers before those members go.
 */
#include "httpconnectionhandlerpool.h"

#include "httpconnectionhandler.h"
#include "httpconnectionpolicy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace tarnvik {

namespace {

// Anything but an empty text, "false" in any case, or "0" reads as true, so "no" or "off" count as
// true; without settings the default text decides.
bool readBoolean(const QSettings* settings, const QString& key, const QString& defaultValue)
{
    const QString text = settings ? settings->value(key, defaultValue).toString() : defaultValue;
    return !(text.isEmpty() || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
             || text == QLatin1String("0"));
}

// Falls back to the default when there are no settings, so the pool also works unconfigured.
QVariant readValue(const QSettings* settings, const QString& key, const QVariant& defaultValue)
{
    return settings ? settings->value(key, defaultValue) : defaultValue;
}

} // namespace

HttpConnectionHandlerPool::HttpConnectionHandlerPool(const QSettings* settings,
                                                     HttpRequestHandler* requestHandler)
    : settings(settings),
      requestHandler(requestHandler),
      policy(new HttpConnectionPolicy(settings))
{
    // TLS is set up before any handler exists, since each handler is given sslConfiguration.get()
    // when it is created.
    loadSslConfig();
    connect(&cleanupTimer, &QTimer::timeout, this, &HttpConnectionHandlerPool::cleanup);
    // The cleanup interval is in ms, 1000 when not configured.
    cleanupTimer.start(readValue(settings, QStringLiteral("cleanupInterval"), 1000).toInt());
}

HttpConnectionHandlerPool::~HttpConnectionHandlerPool()
{
    cleanupTimer.stop();
    // The timer is stopped first, and the mutex keeps getConnectionHandler from using the list
    // while its handlers are deleted.
    QMutexLocker locker(&mutex);
    // Each deletion ends and joins that handler's thread.
    qDeleteAll(pool);
    pool.clear();
}

QByteArray HttpConnectionHandlerPool::clientKeyOf(tSocketDescriptor socketDescriptor) const
{
    return policy->counter().keyOf(socketDescriptor);
}

HttpConnectionHandler* HttpConnectionHandlerPool::getConnectionHandler(const QByteArray& clientKey)
{
    // The per-address slot is taken before the lock; any path that returns null after this point
    // must give it back, as the maxThreads branch does.
    if (!policy->counter().tryAcquire(clientKey))
        return nullptr;
    QMutexLocker locker(&mutex);
    // The first idle handler in list order wins; checking and marking it under the mutex keeps two
    // callers from taking the same one.
    for (HttpConnectionHandler* handler : qAsConst(pool)) {
        if (!handler->isBusy()) {
            handler->setBusy();
            return handler;
        }
    }
    const int maxThreads = readValue(settings, QStringLiteral("maxThreads"), 100).toInt();
    // For example, with "maxThreads" 100 and 100 handlers all busy, the client's slot goes back
    // and the listener gets null.
    if (pool.count() >= maxThreads) {
        policy->counter().release(clientKey);
        return nullptr;
    }
    auto* handler =
        new HttpConnectionHandler(settings, requestHandler, sslConfiguration.get(), policy.get());
    // Marked busy before it is appended, so cleanup, which takes the same mutex, never sees it
    // idle before it gets its connection.
    handler->setBusy();
    pool.append(handler);
    return handler;
}

void HttpConnectionHandlerPool::cleanup()
{
    // "minThreads" is the number of idle handlers kept; with 1 and three idle handlers, the second
    // idle one in list order goes this tick and the third on the next.
    const int maxIdleHandlers = readValue(settings, QStringLiteral("minThreads"), 1).toInt();
    QMutexLocker locker(&mutex);
    int idleCounter = 0;
    for (int i = 0; i < pool.count(); ++i) {
        HttpConnectionHandler* handler = pool.at(i);
        // The short-circuit means only idle handlers are counted.
        if (!handler->isBusy() && ++idleCounter > maxIdleHandlers) {
            pool.removeAt(i);
            delete handler;
            break; // at most one per tick
        }
    }
}

int HttpConnectionHandlerPool::handlerCount() const
{
    // Both counts are taken under the mutex, but a handler may turn busy or idle right afterwards.
    QMutexLocker locker(&mutex);
    return pool.count();
}

int HttpConnectionHandlerPool::idleHandlerCount() const
{
    QMutexLocker locker(&mutex);
    int idle = 0;
    for (const HttpConnectionHandler* handler : pool) {
        if (!handler->isBusy())
            ++idle;
    }
    return idle;
}

bool HttpConnectionHandlerPool::isSslEnabled() const
{
    return sslConfiguration != nullptr;
}

QString HttpConnectionHandlerPool::absolutePath(const QString& path) const
{
    // A relative path is taken from the config file's folder, or from the current directory when
    // there are no settings or no file name; "ssl/key.pem" beside "/etc/app/app.ini" becomes
    // "/etc/app/ssl/key.pem".
    if (QDir::isAbsolutePath(path))
        return path;
    const QString configFile = settings ? settings->fileName() : QString();
    const QString base =
        configFile.isEmpty() ? QDir::currentPath() : QFileInfo(configFile).absolutePath();
    return QDir(base).absoluteFilePath(path);
}

void HttpConnectionHandlerPool::loadSslConfig()
{
    const QString keyFileName =
        readValue(settings, QStringLiteral("sslKeyFile"), QString()).toString();
    const QString certFileName =
        readValue(settings, QStringLiteral("sslCertFile"), QString()).toString();
    const QString caFileName =
        readValue(settings, QStringLiteral("caCertFile"), QString()).toString();
    const bool verifyPeer =
        readBoolean(settings, QStringLiteral("verifyPeer"), QStringLiteral("false"));
    // TLS is on only when both the key and the certificate file are configured.
    if (keyFileName.isEmpty() || certFileName.isEmpty())
        return;

    const QString certPath = absolutePath(certFileName);
    QFile certFile(certPath);
    // A certificate or key file that cannot be opened leaves sslConfiguration null, so connections
    // are served without TLS.
    if (!certFile.open(QIODevice::ReadOnly)) {
        qCritical("HttpConnectionHandlerPool: cannot open sslCertFile %s", qPrintable(certPath));
        return;
    }
    const QSslCertificate certificate(&certFile, QSsl::Pem);

    const QString keyPath = absolutePath(keyFileName);
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        qCritical("HttpConnectionHandlerPool: cannot open sslKeyFile %s", qPrintable(keyPath));
        return;
    }
    // The key is read as an RSA key in PEM form.
    const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);

    sslConfiguration.reset(new QSslConfiguration());
    sslConfiguration->setProtocol(QSsl::AnyProtocol);
    sslConfiguration->setLocalCertificate(certificate);
    sslConfiguration->setPrivateKey(key);

    if (!caFileName.isEmpty()) {
        const QString caPath = absolutePath(caFileName);
        QFile caFile(caPath);
        if (!caFile.open(QIODevice::ReadOnly)) {
            qCritical("HttpConnectionHandlerPool: cannot open caCertFile %s", qPrintable(caPath));
            return;
        }
        sslConfiguration->addCaCertificate(QSslCertificate(&caFile, QSsl::Pem));
    }
    // Peers are verified only when "verifyPeer" reads true (see readBoolean).
    sslConfiguration->setPeerVerifyMode(verifyPeer ? QSslSocket::VerifyPeer
                                                   : QSslSocket::VerifyNone);
}

} // namespace tarnvik
