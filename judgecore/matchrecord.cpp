/*
 * Derives a match's window and freeze state from its stored times, where 0 means unset.
 */
#include "matchrecord.h"

qint64 MatchRecord::endMs() const
{
    // An end set by hand wins over the planned end.
    return endedMs != 0 ? endedMs : plannedEndMs;
}

bool MatchRecord::runningAt(qint64 nowMs) const
{
    // A record ended by hand never runs. With no planned end, the match runs until it is ended.
    return exists() && endedMs == 0 && (plannedEndMs == 0 || nowMs < plannedEndMs);
}

bool MatchRecord::frozenAt(qint64 nowMs) const
{
    // The freeze starts at freezeMs inclusive and lasts until it is lifted.
    return exists() && freezeMs != 0 && !freezeLifted && nowMs >= freezeMs;
}

bool MatchRecord::operator==(const MatchRecord& other) const
{
    return id == other.id && startMs == other.startMs && plannedEndMs == other.plannedEndMs
           && endedMs == other.endedMs && freezeMs == other.freezeMs
           && freezeLifted == other.freezeLifted && problems == other.problems && mode == other.mode
           && penaltyMinutes == other.penaltyMinutes
           && compileErrorPenalty == other.compileErrorPenalty;
}
