#ifndef JUDGED_SANDBOX_RUNLAUNCHER_H
#define JUDGED_SANDBOX_RUNLAUNCHER_H

#include "runrequest.h"
#include "seccompfilter.h"

#include <string>
#include <sys/types.h>

// Starts progrun for one run and collects what it reported.
//
// Isolated, progrun becomes the first process of a user and process
// namespace of its own, made for this run alone. That has three effects:
// the program (progrun's child) can neither see nor signal the agent, and
// cannot kill progrun (the first process of a namespace ignores signals from
// inside it that it has no handler for); the process cap (RLIMIT_NPROC)
// counts the processes of this namespace only, so sandboxes running side by
// side do not share it; and when progrun ends, the kernel ends everything
// the program left behind. Creating these namespaces costs a few
// microseconds, far less than a mount namespace would.
//
// progrun's statistics go to a memory file that the program cannot reach
// (progrun closes every other descriptor for it and cannot be traced), its
// messages to another.
class RunLauncher
{
public:
    struct Outcome
    {
        bool started = false;
        std::string error;
        int runnerStatus = -1; // progrun's exit status; -1 when it did not exit
        std::string stats;
        std::string messages;
    };

    RunLauncher(const std::string& runnerPath, bool isolated, const SeccompFilter* filter);

    // Runs the request to its end. channel is the judge's socket: when the
    // judge goes away the run is killed and *judgeGone set. The descriptors
    // that came with the request are closed as soon as progrun holds its
    // copies (a pipe's other side sees its end when the program's is gone,
    // not when the run is reported) and the list is emptied.
    Outcome run(const RunRequest& request, std::vector<int>* descriptors, int channel,
                bool* judgeGone) const;

    // Checks that a run's namespaces and filter can be set up, by starting
    // a child that only sets them up and ends.
    bool probe(std::string* error) const;

private:
    struct ChildPlan
    {
        const RunLauncher* launcher;
        const RunRequest* request;
        const int* fds;
        bool runRunner;
        std::vector<std::string> arguments;
        std::vector<char*> argv;
        std::vector<char*> envp;
    };

    // fds: progrun's descriptors from 0 on (-1: that one stays closed).
    pid_t startChild(const RunRequest& request, const int fds[], bool runRunner) const;
    static int childMain(void* plan);
    [[noreturn]] void becomeRunner(const ChildPlan& plan) const;
    bool enterOwnIds() const;
    void applyLimits(const RunRequest& request) const;
    std::vector<std::string> runnerArguments(const RunRequest& request) const;

    std::string m_runnerPath;
    bool m_isolated;
    const SeccompFilter* m_filter;
    // The one line of the run's uid and gid maps: the sandbox's own ids.
    std::string m_uidMap;
    std::string m_gidMap;
    // The child's stack until its exec.
    mutable std::vector<char> m_childStack;
};

#endif // JUDGED_SANDBOX_RUNLAUNCHER_H
