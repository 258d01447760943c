#ifndef JUDGE_MATCHCLOCK_H
#define JUDGE_MATCHCLOCK_H

#include <QElapsedTimer>
#include <QMutex>
#include <QString>

#include <memory>

#include "clock.h"
#include "matchrecord.h"

class MatchStore;

// What the side panel shows of the current (or last) match. Times are
// milliseconds since the epoch; 0 means "none".
struct MatchPlan
{
    bool running = false;
    qint64 startMs = 0;
    qint64 endMs = 0;    // the match ends by itself at this time
    qint64 freezeMs = 0; // from here on contestants see the standings as they were
    bool freezeLifted = false;
};

// The match clock: starts, ends and freezes the match, which ends by itself
// when its planned end has come. The matches live in a MatchStore - the
// judge database in the server - which is the truth: the clock keeps the
// newest record for at most refreshMs (500) and reads it again, so a start
// or an end made by another front end on the same database shows within
// that time, and a restart continues the match. It publishes the running
// flag and the start time in matchStarted and matchStartTime.
class MatchClock
{
public:
    static MatchClock& instance();
    MatchClock();
    ~MatchClock();

    // Where "now" comes from; the system clock unless a test sets one.
    void setClock(tarnvik::Clock clock);
    qint64 now() const;

    // The store; a memory store until start-up gives the database's.
    void setStore(std::unique_ptr<MatchStore> store);
    void setRefreshInterval(int ms);

    // Starts (or restarts) a match at startMs (the caller's reading of
    // now()), with the match mode and scoring rules in force; endMs and
    // freezeMs as in MatchPlan, 0 or out of order: none. False when the
    // store refused.
    bool start(qint64 startMs, qint64 endMs, qint64 freezeMs);
    bool end();
    bool liftFreeze();
    // Forgets what was read, so the next question reads the store.
    void reset();

    // The newest match, read again when the last reading is old.
    MatchRecord current();
    bool isRunning();
    MatchPlan plan();
    // The freeze time of the current match has come and nobody lifted it.
    bool scoreboardFrozen();

private:
    MatchRecord refreshed(); // called with m_lock held
    void reread();           // likewise
    void publish(const MatchRecord& record, qint64 now);

    mutable QMutex m_lock;
    tarnvik::Clock m_clock = tarnvik::systemClock();
    std::unique_ptr<MatchStore> m_store;
    int m_refreshMs = 500;
    bool m_read = false;
    QElapsedTimer m_sinceRead;
    MatchRecord m_record;
};

// Shorthand for the pages: MatchClock::instance().isRunning().
bool matchRunning();
// A match has been started and has ended (by the administrator or at its
// end time): the pages say "ended" rather than "not started".
bool matchOver();

#endif // JUDGE_MATCHCLOCK_H
