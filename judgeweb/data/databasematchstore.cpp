/*
 * Forwards each MatchStore call unchanged to the process-wide JudgeDatabase and returns its
 * success flag.
 */
#include "databasematchstore.h"

#include "judgedatabase.h"

bool DatabaseMatchStore::latest(MatchRecord* record)
{
    return JudgeDatabase::instance().loadLatestMatch(record);
}

bool DatabaseMatchStore::start(MatchRecord* record, qint64 nowMs)
{
    return JudgeDatabase::instance().startMatch(record, nowMs);
}

bool DatabaseMatchStore::end(qint64 id, qint64 nowMs)
{
    return JudgeDatabase::instance().endMatch(id, nowMs);
}

bool DatabaseMatchStore::liftFreeze(qint64 id)
{
    return JudgeDatabase::instance().liftMatchFreeze(id);
}
