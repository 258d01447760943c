#ifndef JUDGECORE_MATCHRECORD_H
#define JUDGECORE_MATCHRECORD_H

#include <QList>
#include <QString>

// One match as table "match_records" keeps it: every start of a match makes
// a record, and none is ever removed, so the results of an earlier match
// stay reachable after the next one starts. Times are milliseconds since
// the epoch; 0 means none. The statements on the table are judgedb's
// (matchrecords.h), which reads the problems as every reader does.
struct MatchRecord
{
    qint64 id = 0; // 0: no match was ever started
    qint64 startMs = 0;
    qint64 plannedEndMs = 0; // the match ends by itself here
    qint64 endedMs = 0;      // ended by hand (or by the next start)
    qint64 freezeMs = 0;     // from here on contestants see the standings as they were
    bool freezeLifted = false;
    QList<int> problems; // the match list, in display order
    int mode = 0;        // the match mode in force at the start
    int penaltyMinutes = 20;
    bool compileErrorPenalty = false;

    bool exists() const { return id > 0; }
    // Where the match window ends: the end by hand, else the planned end;
    // 0 while it is open-ended.
    qint64 endMs() const;
    bool runningAt(qint64 nowMs) const;
    // The freeze time has come and nobody lifted it.
    bool frozenAt(qint64 nowMs) const;
    bool operator==(const MatchRecord& other) const;
    bool operator!=(const MatchRecord& other) const { return !(*this == other); }
};

#endif // JUDGECORE_MATCHRECORD_H
