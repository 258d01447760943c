#ifndef DATA_DATABASEMATCHSTORE_H
#define DATA_DATABASEMATCHSTORE_H

#include "matchstore.h"

// The matches in the judge database (table "match_records"), through the
// process's JudgeDatabase: what start-up gives the match clock.
class DatabaseMatchStore : public MatchStore
{
public:
    bool latest(MatchRecord* record) override;
    bool start(MatchRecord* record, qint64 nowMs) override;
    bool end(qint64 id, qint64 nowMs) override;
    bool liftFreeze(qint64 id) override;
};

#endif // DATA_DATABASEMATCHSTORE_H
