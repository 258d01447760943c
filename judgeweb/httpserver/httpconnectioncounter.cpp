/*
 * Counts open connections per peer-address key in a hash behind a mutex. keyOf() turns a
 * descriptor into that key, and tryAcquire() and release() raise and lower its count. A key leaves
 * the hash when its count reaches zero.
 */
#include "httpconnectioncounter.h"

#include <QHostAddress>
#include <QMutexLocker>

#include <sys/socket.h>

namespace tarnvik {

HttpConnectionCounter::HttpConnectionCounter(int maxPerAddress)
    : m_maxPerAddress(maxPerAddress)
{
}

QByteArray HttpConnectionCounter::keyOf(tSocketDescriptor socketDescriptor) const
{
    if (!isEnabled())
        return QByteArray();
    sockaddr_storage peer{};
    socklen_t length = sizeof(peer);
    // An unreadable peer gives an empty key, which is never counted.
    if (::getpeername(int(socketDescriptor), reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return QByteArray();
    QHostAddress address(reinterpret_cast<const sockaddr*>(&peer));
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        address = QHostAddress(v4);
    return address.toString().toLatin1();
}

bool HttpConnectionCounter::tryAcquire(const QByteArray& key)
{
    if (key.isEmpty())
        return true;
    QMutexLocker locker(&m_mutex);
    int& open = m_open[key];
    if (open >= m_maxPerAddress)
        return false;
    ++open;
    return true;
}

void HttpConnectionCounter::release(const QByteArray& key)
{
    if (key.isEmpty())
        return;
    QMutexLocker locker(&m_mutex);
    const auto it = m_open.find(key);
    // Releasing a key that has no count changes nothing.
    if (it == m_open.end())
        return;
    if (--it.value() <= 0)
        m_open.erase(it);
}

} // namespace tarnvik
