#include "loginthrottle.h"

#include <QSettings>

#include <algorithm>

namespace {

tarnvik::AttemptThrottle::Policy policy(const QSettings* settings, const char* failuresKey,
                                        const char* olderKey, int defaultFailures)
{
    tarnvik::AttemptThrottle::Policy p;
    auto read = [settings](const char* key, int fallback) {
        return settings ? settings->value(QLatin1String(key), fallback).toInt() : fallback;
    };
    p.maxFailures = read(failuresKey, olderKey ? read(olderKey, defaultFailures) : defaultFailures);
    p.lockSeconds = read("lockSeconds", p.lockSeconds);
    p.maxLockSeconds = std::max(read("maxLockSeconds", p.maxLockSeconds), p.lockSeconds);
    p.forgetSeconds = read("forgetSeconds", p.forgetSeconds);
    return p;
}

// One key for a name tried from an address. A line feed can be neither in
// an address nor in a name the pages let log in.
QString pairKey(const QByteArray& user, const QString& address)
{
    return QString::fromUtf8(user) + QLatin1Char('\n') + address;
}

} // namespace

LoginThrottle::LoginThrottle(const QSettings* settings)
    : m_byNameAndAddress(policy(settings, "maxFailuresPerNameAndAddress", "maxFailuresPerName", 5)),
      m_byAddress(policy(settings, "maxFailuresPerAddress", nullptr, 50))
{
}

int LoginThrottle::lockedSeconds(const QByteArray& user, const QString& address) const
{
    return std::max(m_byNameAndAddress.lockedSeconds(pairKey(user, address)),
                    m_byAddress.lockedSeconds(address));
}

void LoginThrottle::failed(const QByteArray& user, const QString& address)
{
    m_byNameAndAddress.failed(pairKey(user, address));
    m_byAddress.failed(address);
}

void LoginThrottle::succeeded(const QByteArray& user, const QString& address)
{
    // Only the pair is cleared: one good login from a shared address must
    // not wipe out what others did from there.
    m_byNameAndAddress.succeeded(pairKey(user, address));
}

void LoginThrottle::setClock(const tarnvik::Clock& clock)
{
    m_byNameAndAddress.setClock(clock);
    m_byAddress.setClock(clock);
}
