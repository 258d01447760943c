#ifndef CONTROLLER_LOGINTHROTTLE_H
#define CONTROLLER_LOGINTHROTTLE_H

#include "attemptthrottle.h"

#include <QByteArray>
#include <QString>

class QSettings;

// Failed logins, counted per user name and client address together, and
// per client address (group "login" of config.ini):
//   maxFailuresPerNameAndAddress  failures of one name from one address
//                                 before that pair is locked (5; the older
//                                 key maxFailuresPerName is read when this
//                                 one is absent)
//   maxFailuresPerAddress         failures from one address before it is
//                                 locked (50: a contest room behind NAT is
//                                 one address)
//   lockSeconds            the first lock; each further failure doubles it (30)
//   maxLockSeconds         the longest lock (900)
//   forgetSeconds          failures older than this are forgotten (900)
// A locked login is refused at once with the time left; the password is
// not even checked, and no thread waits. A name is never locked as such:
// a stranger failing with someone's name locks only himself, and the
// right password from another address still logs in.
class LoginThrottle
{
public:
    // The settings object is read once, here; it may be null (defaults).
    explicit LoginThrottle(const QSettings* settings);

    // Seconds until this name may try again from this address; 0 when it may now.
    int lockedSeconds(const QByteArray& user, const QString& address) const;
    void failed(const QByteArray& user, const QString& address);
    void succeeded(const QByteArray& user, const QString& address);

    // Replaces the clock of both counts. Meant for tests.
    void setClock(const tarnvik::Clock& clock);

private:
    tarnvik::AttemptThrottle m_byNameAndAddress;
    tarnvik::AttemptThrottle m_byAddress;
};

#endif // CONTROLLER_LOGINTHROTTLE_H
