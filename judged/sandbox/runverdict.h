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
};

// Decides a run's result from the agent's report, in one place: the
// memory and time limits as progrun decided them, then the output cap, then
// a crash, else the program's own exit. A report without progrun's
// statistics is Failed, with progrun's message ("Program not found: ...")
// as the reason.
namespace RunVerdict {

SandboxResult decide(const AgentReport& report);

} // namespace RunVerdict

#endif // JUDGED_SANDBOX_RUNVERDICT_H
