#ifndef JUDGE_MATCHCLOCK_H
#define JUDGE_MATCHCLOCK_H

#include <QMutex>
#include <QString>

#include "clock.h"

// What the administrator decided about the current (or last) match.
// Times are milliseconds since the epoch; 0 means "none".
struct MatchPlan
{
    bool running = false;
    qint64 startMs = 0;
    qint64 endMs = 0;    // the match ends by itself at this time
    qint64 freezeMs = 0; // from here on contestants see the standings as they were
    bool freezeLifted = false;
};

// The match clock: starts, ends and freezes the match, ends it by itself
// when its end time has come, and keeps all of it in a small state file so
// a restart of the server continues the match. It publishes the running
// flag and the start time in matchStarted and matchStartTime, which every
// page reads; the end and the freeze are read here.
//
// State file: JSON, written whole to a temporary file and renamed over the
// old one (QSaveFile), so a crash leaves the old state or the new one:
//   {"running":true,"start":MS,"end":MS,"freeze":MS,"freezeLifted":false}
class MatchClock
{
public:
    static MatchClock& instance();

    // Where "now" comes from; the system clock unless a test sets one.
    void setClock(tarnvik::Clock clock);
    qint64 now() const;

    // The state file; empty (the default) keeps the state in memory only.
    void setStateFile(const QString& path);
    // Takes the state from the file. A missing file is a server that never
    // ran a match: nothing changes and the result is true.
    bool load(QString* error = nullptr);

    // Starts (or restarts) the match at startMs (the caller's reading of
    // now()); endMs and freezeMs as in MatchPlan, 0 or out of order: none.
    bool start(qint64 startMs, qint64 endMs, qint64 freezeMs);
    bool end();
    bool liftFreeze();
    // Back to a server that never ran a match, in memory only.
    void reset();

    // Whether the match runs; a match whose end has come is ended here.
    bool isRunning();
    MatchPlan plan();
    // The freeze time has come and the administrator has not lifted it.
    bool scoreboardFrozen();

private:
    MatchPlan settledPlan(); // called with m_lock held
    void publish(const MatchPlan& plan);
    bool save(const MatchPlan& plan) const;

    mutable QMutex m_lock;
    tarnvik::Clock m_clock = tarnvik::systemClock();
    QString m_stateFile;
    MatchPlan m_plan;
};

// Shorthand for the pages: MatchClock::instance().isRunning().
bool matchRunning();
// A match has been started and has ended (by the administrator or at its
// end time): the pages say "ended" rather than "not started".
bool matchOver();

#endif // JUDGE_MATCHCLOCK_H
