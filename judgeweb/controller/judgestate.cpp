#include "judgestate.h"

#include <QDateTime>

#include "judgedatabase.h"
#include "sharedresults.h"

namespace {

// What every visitor's judge state and notice mark are made of, read once
// per change of the database for all of them: an open status list or side
// panel polls it every few seconds, so per viewer it costs no query.
struct JudgeSnapshot
{
    QString lastSeen;
    int waiting = 0;
    int newestNotice = 0;
};

JudgeSnapshot readSnapshot()
{
    JudgeDatabase& db = JudgeDatabase::instance();
    JudgeSnapshot snapshot;
    snapshot.lastSeen = db.judgeLastSeen();
    snapshot.waiting = db.waitingCount();
    const QList<Announcement> latest = db.loadAnnouncements(1);
    snapshot.newestNotice = latest.isEmpty() ? 0 : latest.first().id;
    return snapshot;
}

JudgeSnapshot sharedSnapshot()
{
    static SharedResults<int, JudgeSnapshot> snapshots(
        [] { return JudgeDatabase::instance().changeVersion(); },
        [] { return JudgeDatabase::instance().now(); }, 1);
    return snapshots.get(0, JudgeDatabase::instance().options().resultsMaxAgeMs, readSnapshot);
}

} // namespace

JudgeState JudgeState::read(qint64 nowMs)
{
    const JudgeSnapshot snapshot = sharedSnapshot();
    JudgeState state;
    const QDateTime seen = QDateTime::fromString(snapshot.lastSeen, Qt::ISODateWithMs);
    // A heartbeat a little in the future is a clock step between the two
    // programs, not a reason to call the judge gone.
    state.online = seen.isValid() && nowMs - seen.toMSecsSinceEpoch() <= onlineWithinMs;
    state.waiting = snapshot.waiting;
    state.newestNotice = snapshot.newestNotice;
    return state;
}

QString JudgeState::name() const
{
    return online ? QStringLiteral("online") : QStringLiteral("offline");
}

QString JudgeState::text(PageLanguage language) const
{
    return pageText(online ? PageText::JudgeOnline : PageText::JudgeOffline, language);
}
