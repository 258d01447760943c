#ifndef HTTPSERVER_HTTPTRUSTEDPROXY_H
#define HTTPSERVER_HTTPTRUSTEDPROXY_H

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

namespace tarnvik {

class HttpRequest;

// The reverse proxies whose word on the client is taken ("trustedProxy":
// addresses separated by commas; empty, the default, trusts nobody).
// Behind a proxy every connection comes from the proxy's address; a
// request it forwards names the real client in X-Forwarded-For and the
// scheme the client used in X-Forwarded-Proto. Those headers are read only
// when the connection comes from a trusted proxy - anyone else could write
// them - and X-Forwarded-For from its end: the entries each trusted proxy
// appended are skipped, the first other one is the client.
class HttpTrustedProxy
{
public:
    explicit HttpTrustedProxy(const QString& setting = QString());

    bool trusts(const QHostAddress& address) const;

    // Sets the request's client address and whether the client reached us
    // over TLS (the connection's own TLS, or https named by a trusted proxy).
    void resolve(HttpRequest& request, bool connectionEncrypted) const;

private:
    QHostAddress clientAddress(const QHostAddress& peer, const QList<QByteArray>& forwarded) const;

    QList<QHostAddress> m_proxies;
};

} // namespace tarnvik

#endif // HTTPSERVER_HTTPTRUSTEDPROXY_H
