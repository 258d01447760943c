#ifndef HTTPSERVER_HTTPCONNECTIONCOUNTER_H
#define HTTPSERVER_HTTPCONNECTIONCOUNTER_H

#include "httptypes.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>

namespace tarnvik {

// Open connections per client address, for "maxConnectionsPerAddress": a
// client may hold at most that many connection threads at once, so one
// address cannot take every thread. 0 switches the count off (contest
// rooms often share one address behind NAT, and behind a reverse proxy
// every client has the proxy's address).
//
// The listener acquires a slot before it hands a connection over; the
// connection handler releases it when the connection ends.
class HttpConnectionCounter
{
public:
    explicit HttpConnectionCounter(int maxPerAddress);

    bool isEnabled() const { return m_maxPerAddress > 0; }

    // The key of the connection's peer address (an IPv4 client seen through
    // a dual-stack socket counts as its IPv4 address); empty when the count
    // is off or the address cannot be read.
    QByteArray keyOf(tSocketDescriptor socketDescriptor) const;

    // Takes a slot for the key; false when the key holds all it may. An
    // empty key always gets one and needs no release.
    bool tryAcquire(const QByteArray& key);
    void release(const QByteArray& key);

private:
    const int m_maxPerAddress;
    QHash<QByteArray, int> m_open;
    QMutex m_mutex;
};

} // namespace tarnvik

#endif // HTTPSERVER_HTTPCONNECTIONCOUNTER_H
