#include "httprequestsource.h"

#include "httprequest.h"

#include <QUrl>

namespace tarnvik {

namespace {

struct Authority
{
    QString host;
    int port = -1; // -1: none given
    bool valid = false;
};

// "name", "name:port", "[v6]" or "[v6]:port", as in a Host header.
Authority parseHost(const QByteArray& value)
{
    Authority a;
    const QString text = QString::fromLatin1(value.trimmed()).toLower();
    QString portText;
    if (text.startsWith(QLatin1Char('['))) {
        const int close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return a;
        a.host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return a;
            portText = rest.mid(1);
        }
    } else {
        const int colon = text.lastIndexOf(QLatin1Char(':'));
        a.host = colon < 0 ? text : text.left(colon);
        if (colon >= 0)
            portText = text.mid(colon + 1);
    }
    if (!portText.isEmpty()) {
        bool ok = false;
        a.port = portText.toInt(&ok);
        if (!ok || a.port <= 0 || a.port > 65535)
            return a;
    }
    a.valid = !a.host.isEmpty();
    return a;
}

} // namespace

bool HttpRequestSource::urlNamesSite(const QByteArray& url, const QByteArray& host, bool secure)
{
    const QUrl parsed(QString::fromLatin1(url), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    // A page served over http is another origin than the same host over
    // https (anyone on the path can write the plain one), and the other
    // way round.
    const QString served = secure ? QStringLiteral("https") : QStringLiteral("http");
    if (!parsed.isValid() || scheme != served)
        return false;
    const Authority target = parseHost(host);
    if (!target.valid)
        return false;
    const int defaultPort = secure ? 443 : 80;
    // A Host header without a port names the default port of the scheme.
    const int port = target.port < 0 ? defaultPort : target.port;
    return parsed.host().toLower() == target.host && parsed.port(defaultPort) == port;
}

bool HttpRequestSource::isThisSite(const HttpRequest& request)
{
    const QByteArray fetchSite = request.getHeader("Sec-Fetch-Site").trimmed().toLower();
    if (!fetchSite.isEmpty())
        return fetchSite == "same-origin" || fetchSite == "none";
    const QByteArray host = request.getHeader("Host");
    const QByteArray origin = request.getHeader("Origin").trimmed();
    if (!origin.isEmpty())
        return urlNamesSite(origin, host, request.isSecure());
    const QByteArray referer = request.getHeader("Referer").trimmed();
    if (!referer.isEmpty())
        return urlNamesSite(referer, host, request.isSecure());
    return true;
}

} // namespace tarnvik
