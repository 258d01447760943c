#include "judgestate.h"

#include <QDateTime>

#include "judgedatabase.h"

JudgeState JudgeState::read(qint64 nowMs)
{
    JudgeDatabase& db = JudgeDatabase::instance();
    JudgeState state;
    const QDateTime seen = QDateTime::fromString(db.judgeLastSeen(), Qt::ISODateWithMs);
    // A heartbeat a little in the future is a clock step between the two
    // programs, not a reason to call the judge gone.
    state.online = seen.isValid() && nowMs - seen.toMSecsSinceEpoch() <= onlineWithinMs;
    state.waiting = db.waitingCount();
    return state;
}

QString JudgeState::name() const
{
    return online ? QStringLiteral("online") : QStringLiteral("offline");
}

QString JudgeState::text() const
{
    return online ? QStringLiteral("评测机在线") : QStringLiteral("评测机离线");
}
