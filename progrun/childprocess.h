#ifndef PROGRUN_CHILDPROCESS_H
#define PROGRUN_CHILDPROCESS_H

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// The program as a child process of the runner, and everything it starts.
//
// The child is made the way posix_spawn makes it (sharing the runner's
// memory until its exec, so no copy of the runner is made), with its
// standard streams set to the given descriptors, every other descriptor
// closed, the default signal dispositions and an empty signal mask, in a
// session and process group of its own: a signal it sends to "its group"
// (kill(0, ...)) reaches its own processes only, never the runner or
// whoever started the runner. Given a cgroup.procs descriptor, it joins
// that cgroup before its exec, so the cgroup holds the program alone.
//
// The runner is the child subreaper of the run: processes whose parent
// ends come back to it. Ends and stops are noticed through a signalfd for
// SIGCHLD; every process that ends is reaped, and one that stops (SIGSTOP
// to its own group, say) is continued at once, since nothing in a judged
// run may wait for a job-control signal that never comes.
class ChildProcess
{
public:
    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // How the child starts besides its program and arguments.
    struct Options
    {
        // Become the child's 0, 1 and 2; -1 leaves that stream as the runner's own.
        int streams[3] = {-1, -1, -1};
        // -1, or a descriptor of a cgroup.procs file the child joins.
        int cgroupProcsFd = -1;
        // SIGPIPE ignored instead of its default.
        bool ignoreBrokenPipe = false;
    };

    // On failure *error holds the reason ("execvp: ...").
    bool start(const std::string& path, const std::vector<std::string>& argv,
               const Options& options, std::string* error);

    pid_t pid() const { return m_pid; }
    bool hasExited() const { return m_exited; }
    // When the child was reaped, on the monotonic clock; -1 before.
    std::int64_t exitedAtNs() const { return m_exitedAtNs; }
    bool crashed() const;
    int exitCode() const;
    // The signal that ended the child, 0 when it ended by itself.
    int signal() const;

    // Waits until the child has ended, a signal in the runner's own stop set
    // arrived (see stopSignal()) or the monotonic clock reaches deadlineNs
    // (negative: no deadline). True when it has ended.
    bool waitUntil(std::int64_t deadlineNs);
    void terminate();
    void kill();
    // Kills every process of the run that is left and reaps them all, so
    // that the runner's account of its children covers the whole run.
    void killRemaining();

    // A termination signal the runner itself received (SIGTERM, SIGINT,
    // SIGHUP), 0 when none.
    int stopSignal() const { return m_stopSignal; }

    static std::int64_t monotonicNs();

private:
    void reapEnded();
    void resume(pid_t stopped) const;

    int m_signalFd = -1;
    pid_t m_pid = -1;
    bool m_exited = false;
    std::int64_t m_exitedAtNs = -1;
    int m_status = 0;
    int m_stopSignal = 0;
};

#endif // PROGRUN_CHILDPROCESS_H
