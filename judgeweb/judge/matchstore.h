#ifndef JUDGE_MATCHSTORE_H
#define JUDGE_MATCHSTORE_H

#include "matchrecord.h"

#include <QList>
#include <QMutex>

// Where the match clock keeps the matches: the judge database in the
// server (so a restart, and every front end on the same database, see the
// same match), memory in tests of the clock alone. Every call may come
// from any thread.
class MatchStore
{
public:
    virtual ~MatchStore() = default;

    // The newest match; a record that does not exist when there is none.
    // False when the store could not be read.
    virtual bool latest(MatchRecord* record) = 0;
    // Ends a running newest match and makes a new record (MatchRecords::start).
    virtual bool start(MatchRecord* record, qint64 nowMs) = 0;
    virtual bool end(qint64 id, qint64 nowMs) = 0;
    virtual bool liftFreeze(qint64 id) = 0;
};

// The matches of one process, in memory.
class MemoryMatchStore : public MatchStore
{
public:
    bool latest(MatchRecord* record) override;
    bool start(MatchRecord* record, qint64 nowMs) override;
    bool end(qint64 id, qint64 nowMs) override;
    bool liftFreeze(qint64 id) override;

private:
    QMutex m_lock;
    QList<MatchRecord> m_records;
};

#endif // JUDGE_MATCHSTORE_H
