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

bool HttpRequestSource::urlNamesHost(const QByteArray& url, const QByteArray& host)
{
    const QUrl parsed(QString::fromLatin1(url), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    const Authority target = parseHost(host);
    if (!target.valid)
        return false;
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    // A Host header without a port names the default port of the scheme
    // the page was loaded with, whichever that was.
    if (target.port < 0) {
        return parsed.host().toLower() == target.host && parsed.port(defaultPort) == defaultPort;
    }
    return parsed.host().toLower() == target.host && parsed.port(defaultPort) == target.port;
}

bool HttpRequestSource::isThisSite(const HttpRequest& request)
{
    const QByteArray fetchSite = request.getHeader("Sec-Fetch-Site").trimmed().toLower();
    if (!fetchSite.isEmpty())
        return fetchSite == "same-origin" || fetchSite == "none";
    const QByteArray host = request.getHeader("Host");
    const QByteArray origin = request.getHeader("Origin").trimmed();
    if (!origin.isEmpty())
        return urlNamesHost(origin, host);
    const QByteArray referer = request.getHeader("Referer").trimmed();
    if (!referer.isEmpty())
        return urlNamesHost(referer, host);
    return true;
}

} // namespace tarnvik
