#ifndef CONTROLLER_JUDGESTATE_H
#define CONTROLLER_JUDGESTATE_H

#include <QString>

#include "pagetexts.h"

// Whether a judge is at work, from the heartbeat its workers write into
// judge_workers every few seconds, how many submissions wait, and the
// newest announcement: what the pages poll for, read from the database
// once per change for every visitor.
struct JudgeState
{
    // A judge refreshes its heartbeat every 3 s; three missed ones and it
    // counts as gone.
    static constexpr qint64 onlineWithinMs = 10000;

    bool online = false;
    int waiting = 0;
    int newestNotice = 0; // the id of the newest announcement, 0 without one

    // The state at the time now (ms since the epoch).
    static JudgeState read(qint64 nowMs);
    // "online" or "offline", for scripts and style classes.
    QString name() const;
    // What the pages say, in their language.
    QString text(PageLanguage language) const;
};

#endif // CONTROLLER_JUDGESTATE_H
