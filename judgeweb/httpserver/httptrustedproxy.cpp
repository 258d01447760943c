#include "httptrustedproxy.h"

#include "httprequest.h"

#include <QStringList>

namespace tarnvik {

namespace {

// An IPv4 client seen through a dual-stack socket compares as IPv4.
QHostAddress plain(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

} // namespace

HttpTrustedProxy::HttpTrustedProxy(const QString& setting)
{
    for (const QString& part : setting.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QHostAddress address(part.trimmed());
        if (address.isNull())
            qWarning("HttpTrustedProxy: ignoring \"%s\", not an address", qPrintable(part));
        else
            m_proxies.append(plain(address));
    }
}

bool HttpTrustedProxy::trusts(const QHostAddress& address) const
{
    return !m_proxies.isEmpty() && m_proxies.contains(plain(address));
}

QHostAddress HttpTrustedProxy::clientAddress(const QHostAddress& peer,
                                             const QList<QByteArray>& forwarded) const
{
    // Header lines come last first; within a line the last entry is the
    // newest. Walk back from the newest entry past every trusted hop.
    for (const QByteArray& line : forwarded) {
        QList<QByteArray> entries = line.split(',');
        for (int i = entries.size() - 1; i >= 0; --i) {
            const QHostAddress entry(QString::fromLatin1(entries.at(i).trimmed()));
            if (entry.isNull())
                return peer; // an entry nobody can vouch for ends the walk
            if (!trusts(entry))
                return plain(entry);
        }
    }
    return peer;
}

void HttpTrustedProxy::resolve(HttpRequest& request, bool connectionEncrypted) const
{
    const QHostAddress peer = request.getPeerAddress();
    if (!trusts(peer)) {
        request.setClientAddress(peer);
        request.setSecure(connectionEncrypted);
        return;
    }
    request.setClientAddress(clientAddress(peer, request.getHeaders("X-Forwarded-For")));
    const QByteArray scheme = request.getHeader("X-Forwarded-Proto").trimmed().toLower();
    request.setSecure(connectionEncrypted || scheme == "https");
}

} // namespace tarnvik
