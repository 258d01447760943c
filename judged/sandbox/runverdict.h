#ifndef JUDGED_SANDBOX_RUNVERDICT_H
#define JUDGED_SANDBOX_RUNVERDICT_H

#include "sandbox.h"

#include <QByteArray>
#include <QString>

// What the agent reported about one run.
struct AgentReport
{
    // The agent started progrun and saw it end (a "done" answer).
    bool delivered = false;
    // Why the run failed on the judge's side: the request was refused, the
    // sandbox stopped, progrun overran its own limits or was killed.
    QString error;
    // progrun's exit status.
    int runnerStatus = -1;
    // progrun's statistics file and messages.
    QByteArray stats;
    QByteArray messages;
    bool outputLimitReached = false;
    // The run's cgroup, where it had one: its memory.peak, and whether the
    // kernel killed a process at its memory.max.
    bool cgroupPeakKnown = false;
    quint64 cgroupPeakBytes = 0;
    bool cgroupOutOfMemory = false;
};

// Decides a run's result from the agent's report, in one place: the
// memory limit (as progrun decided it, or the kernel's kill in the run's
// cgroup), the time limit, then the output cap, then a crash, else the
// program's own exit. The time is progrun's CPU time (the elapsed time when
// a report has none); the peak the cgroup's where it is known. A report
// without progrun's statistics is Failed, with progrun's message ("Program
// not found: ...") as the reason.
namespace RunVerdict {

SandboxResult decide(const AgentReport& report);

} // namespace RunVerdict

#endif // JUDGED_SANDBOX_RUNVERDICT_H
