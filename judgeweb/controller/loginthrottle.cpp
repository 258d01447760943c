#include "loginthrottle.h"

#include <QSettings>

#include <algorithm>

namespace {

tarnvik::AttemptThrottle::Policy policy(const QSettings* settings, const char* failuresKey,
                                        int defaultFailures)
{
    tarnvik::AttemptThrottle::Policy p;
    auto read = [settings](const char* key, int fallback) {
        return settings ? settings->value(QLatin1String(key), fallback).toInt() : fallback;
    };
    p.maxFailures = read(failuresKey, defaultFailures);
    p.lockSeconds = read("lockSeconds", p.lockSeconds);
    p.maxLockSeconds = std::max(read("maxLockSeconds", p.maxLockSeconds), p.lockSeconds);
    p.forgetSeconds = read("forgetSeconds", p.forgetSeconds);
    return p;
}

} // namespace

LoginThrottle::LoginThrottle(const QSettings* settings)
    : m_byName(policy(settings, "maxFailuresPerName", 5)),
      m_byAddress(policy(settings, "maxFailuresPerAddress", 50))
{
}

int LoginThrottle::lockedSeconds(const QByteArray& user, const QString& address) const
{
    return std::max(m_byName.lockedSeconds(QString::fromUtf8(user)),
                    m_byAddress.lockedSeconds(address));
}

void LoginThrottle::failed(const QByteArray& user, const QString& address)
{
    m_byName.failed(QString::fromUtf8(user));
    m_byAddress.failed(address);
}

void LoginThrottle::succeeded(const QByteArray& user)
{
    // Only the name is cleared: one good login from a shared address must
    // not wipe out what others did from there.
    m_byName.succeeded(QString::fromUtf8(user));
}

void LoginThrottle::setClock(const tarnvik::Clock& clock)
{
    m_byName.setClock(clock);
    m_byAddress.setClock(clock);
}
