#ifndef CONTROLLER_JUDGESTATE_H
#define CONTROLLER_JUDGESTATE_H

#include <QString>

// Whether a judge is at work, from the heartbeat its workers write into
// judge_workers every few seconds, and how many submissions wait.
struct JudgeState
{
    // A judge refreshes its heartbeat every 3 s; three missed ones and it
    // counts as gone.
    static constexpr qint64 onlineWithinMs = 10000;

    bool online = false;
    int waiting = 0;

    // Reads the database at the time now (ms since the epoch).
    static JudgeState read(qint64 nowMs);
    // "online" or "offline", for scripts and style classes.
    QString name() const;
    // What the pages say.
    QString text() const;
};

#endif // CONTROLLER_JUDGESTATE_H
