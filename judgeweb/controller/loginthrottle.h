#ifndef CONTROLLER_LOGINTHROTTLE_H
#define CONTROLLER_LOGINTHROTTLE_H

#include "attemptthrottle.h"

#include <QByteArray>
#include <QString>

class QSettings;

// Failed logins, counted per user name and per client address (group
// "login" of config.ini):
//   maxFailuresPerName     failures of one name before it is locked (5)
//   maxFailuresPerAddress  failures from one address before it is locked
//                          (50: a contest room behind NAT is one address)
//   lockSeconds            the first lock; each further failure doubles it (30)
//   maxLockSeconds         the longest lock (900)
//   forgetSeconds          failures older than this are forgotten (900)
// A locked login is refused at once with the time left; the password is
// not even checked, and no thread waits.
class LoginThrottle
{
public:
    // The settings object is read once, here; it may be null (defaults).
    explicit LoginThrottle(const QSettings* settings);

    // Seconds until this name may try again from this address; 0 when it may now.
    int lockedSeconds(const QByteArray& user, const QString& address) const;
    void failed(const QByteArray& user, const QString& address);
    void succeeded(const QByteArray& user);

    // Replaces the clock of both counts. Meant for tests.
    void setClock(const tarnvik::Clock& clock);

private:
    tarnvik::AttemptThrottle m_byName;
    tarnvik::AttemptThrottle m_byAddress;
};

#endif // CONTROLLER_LOGINTHROTTLE_H
