#ifndef PROGRUN_CHILDPROCESS_H
#define PROGRUN_CHILDPROCESS_H

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// The program as a child process of the runner.
//
// It is started with posix_spawn (no copy of the runner is made) with its
// standard streams set to the given descriptors, every other descriptor
// closed, the default signal dispositions and an empty signal mask. Its end
// is noticed through a signalfd for SIGCHLD, which the runner blocks; every
// child that ends is reaped, so that a runner that is the first process of
// a process namespace also collects the program's orphans.
class ChildProcess
{
public:
    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The descriptors become the child's 0, 1 and 2; -1 leaves that stream as
    // the runner's own. On failure *error holds the reason ("execvp: ...").
    bool start(const std::string& path, const std::vector<std::string>& argv, const int streams[3],
               std::string* error);

    pid_t pid() const { return m_pid; }
    bool hasExited() const { return m_exited; }
    bool crashed() const;
    int exitCode() const;

    // Waits until the child has ended or the monotonic clock reaches
    // deadlineNs (negative: no deadline). True when it has ended.
    bool waitUntil(std::int64_t deadlineNs);
    void terminate();
    void kill();

    static std::int64_t monotonicNs();

private:
    void reapEnded();

    int m_signalFd = -1;
    pid_t m_pid = -1;
    bool m_exited = false;
    int m_status = 0;
};

#endif // PROGRUN_CHILDPROCESS_H
