/*
 * Starts the judged program in a clone that shares the runner's memory until execve, waits for it,
 * and kills and reaps whatever the run leaves behind. The constructor blocks the watched signals
 * and opens the signalfd that waitUntil and killRemaining sleep on. reapEnded alone drains that
 * descriptor and calls waitpid, recording the program's status and the runner's stop signal for
 * the accessors to read.
 */
#include "childprocess.h"

#include "processtree.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr std::int64_t fallbackPollNs = 10000000;
constexpr std::int64_t killWaitNs = 2000000000;
constexpr std::int64_t killPollNs = 10000000;
constexpr size_t childStackSize = 64 * 1024;

// What the child needs until its exec. It shares the runner's memory until
// then, so it only makes system calls; a failing step leaves its errno and
// name here for the runner.
struct SpawnPlan
{
    const char* path;
    char* const* argv;
    int streams[3];
    int cgroupProcsFd;
    bool ignoreBrokenPipe;
    int error;
    const char* failedStep;
};

// The child shares the runner's memory, so start reads these fields once clone returns; _exit
// skips atexit handlers and stdio flushing in that shared state.
[[noreturn]] void giveUp(SpawnPlan* plan, const char* step)
{
    plan->error = errno != 0 ? errno : EINVAL;
    plan->failedStep = step;
    _exit(127);
}

void closeFrom(int first)
{
    // When close_range fails, each number below the soft descriptor limit (65536 when unlimited)
    // is closed in turn.
    if (syscall(SYS_close_range, unsigned(first), ~0u, 0u) == 0)
        return;
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    const rlim_t last = files.rlim_cur == RLIM_INFINITY ? 65536 : files.rlim_cur;
    for (rlim_t fd = rlim_t(first); fd < last; ++fd)
        close(int(fd));
}

int spawnedChild(void* data)
{
    SpawnPlan* plan = static_cast<SpawnPlan*>(data);
    // The runner blocks signals it reads through its signalfd; the program
    // starts with none blocked and none handled.
    struct sigaction standard
    {};
    // Resets the kernel refuses, such as those for SIGKILL and SIGSTOP, are ignored.
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        sigaction(signal, &standard, nullptr);
    // This comes after the reset, and an ignored SIGPIPE stays ignored across execve.
    if (plan->ignoreBrokenPipe)
        signal(SIGPIPE, SIG_IGN);
    // The new process group's number is the child's pid, which killRemaining signals as -m_pid.
    if (setsid() < 0)
        giveUp(plan, "setsid");
    // Writing "0" moves the writing process itself, so the program never runs outside the cgroup.
    if (plan->cgroupProcsFd >= 0 && write(plan->cgroupProcsFd, "0", 1) != 1)
        giveUp(plan, "cannot join the run's cgroup");
    for (int target = 0; target < 3; ++target) {
        if (plan->streams[target] >= 0 && dup2(plan->streams[target], target) < 0)
            giveUp(plan, "dup2");
    }
    // The runner's own descriptors, and whatever its caller left open, are
    // none of the program's business.
    closeFrom(3);
    // The watched signals, blocked since the runner's constructor, stay blocked until this point;
    // execve keeps the emptied mask.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(plan->path, plan->argv, environ);
    giveUp(plan, "execvp");
}

sigset_t watchedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, signal);
    return set;
}

} // namespace

ChildProcess::ChildProcess()
{
    const sigset_t watched = watchedSignals();
    // Once blocked, these signals queue for the signalfd instead of acting. If signalfd fails,
    // m_signalFd stays -1 and waitUntil falls back to polling.
    sigprocmask(SIG_BLOCK, &watched, nullptr);
    m_signalFd = signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
    // Orphans of the run come back to the runner, to be measured and ended.
    prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
}

ChildProcess::~ChildProcess()
{
    if (m_signalFd >= 0)
        ::close(m_signalFd);
}

bool ChildProcess::start(const std::string& path, const std::vector<std::string>& argv,
                         const Options& options, std::string* error)
{
    // These pointers stay valid because CLONE_VFORK holds the runner here until the child has
    // exec'd or exited.
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    SpawnPlan plan{path.c_str(),
                   arguments.data(),
                   {options.streams[0], options.streams[1], options.streams[2]},
                   options.cgroupProcsFd,
                   options.ignoreBrokenPipe,
                   0,
                   nullptr};
    std::vector<char> stack(childStackSize);
    void* top = reinterpret_cast<void*>(
        (reinterpret_cast<std::uintptr_t>(stack.data() + stack.size())) & ~std::uintptr_t(15));
    // CLONE_VFORK: back here once the child has replaced itself or given up.
    const pid_t pid = clone(spawnedChild, top, CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
    if (pid < 0) {
        *error = std::string("execvp: ") + std::strerror(errno);
        return false;
    }
    // Only giveUp sets plan.error, and its child exits with 127; reaping it here, retrying on
    // EINTR, leaves no zombie.
    if (plan.error != 0) {
        int status = 0;
        while (waitpid(pid, &status, __WALL) < 0 && errno == EINTR) {}
        *error = std::string(plan.failedStep) + ": " + std::strerror(plan.error);
        return false;
    }
    m_pid = pid;
    return true;
}

// m_status stays 0 until the program is reaped, and 0 reads as a normal exit with code 0.
bool ChildProcess::crashed() const
{
    return WIFSIGNALED(m_status);
}

int ChildProcess::signal() const
{
    return WIFSIGNALED(m_status) ? WTERMSIG(m_status) : 0;
}

int ChildProcess::exitCode() const
{
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 0;
}

void ChildProcess::resume(pid_t stopped) const
{
    ::kill(stopped, SIGCONT);
    // The process's group is continued too, unless it is the runner's own.
    const pid_t group = getpgid(stopped);
    if (group > 0 && group != getpgrp())
        ::kill(-group, SIGCONT);
}

void ChildProcess::reapEnded()
{
    signalfd_siginfo info;
    // The nonblocking signalfd is drained completely. Several SIGCHLDs may merge into one, so the
    // waitpid loop below collects every change. The last termination signal read is the one kept.
    while (::read(m_signalFd, &info, sizeof info) == ssize_t(sizeof info)) {
        if (info.ssi_signo != SIGCHLD)
            m_stopSignal = int(info.ssi_signo);
    }
    int status = 0;
    pid_t ended;
    // WUNTRACED reports stops so they can be continued, and __WALL includes clones that send no
    // SIGCHLD. Other ended processes, such as adopted orphans, are only reaped.
    while ((ended = waitpid(-1, &status, WNOHANG | WUNTRACED | __WALL)) > 0) {
        if (WIFSTOPPED(status)) {
            resume(ended);
        } else if (ended == m_pid) {
            m_exited = true;
            m_exitedAtNs = monotonicNs();
            m_status = status;
        }
    }
}

bool ChildProcess::waitUntil(std::int64_t deadlineNs)
{
    reapEnded();
    while (!m_exited && m_stopSignal == 0) {
        // Without a signalfd the end is noticed by looking every 10 ms.
        std::int64_t left = m_signalFd >= 0 ? -1 : fallbackPollNs;
        if (deadlineNs >= 0) {
            const std::int64_t untilDeadline = deadlineNs - monotonicNs();
            if (untilDeadline <= 0)
                return false;
            left = left < 0 ? untilDeadline : std::min(left, untilDeadline);
        }
        timespec wait{left / 1000000000, left % 1000000000};
        const timespec* timeout = left >= 0 ? &wait : nullptr;
        pollfd watched{m_signalFd, POLLIN, 0};
        // ppoll ignores a pollfd whose fd is -1, so without a signalfd this call only sleeps.
        if (ppoll(&watched, 1, timeout, nullptr) < 0 && errno != EINTR)
            return false;
        reapEnded();
    }
    return m_exited;
}

void ChildProcess::terminate()
{
    // Not after reaping: the pid could then belong to another process.
    if (m_pid > 0 && !m_exited)
        ::kill(m_pid, SIGTERM);
}

void ChildProcess::kill()
{
    if (m_pid > 0 && !m_exited)
        ::kill(m_pid, SIGKILL);
}

void ChildProcess::killRemaining()
{
    const std::int64_t deadline = monotonicNs() + killWaitNs;
    for (;;) {
        // The first process of a process namespace ends all the others with
        // one call; elsewhere every descendant is named (and the program's
        // group, which takes what it starts in one go).
        if (getpid() == 1) {
            ::kill(-1, SIGKILL);
        } else {
            if (m_pid > 0)
                ::kill(-m_pid, SIGKILL);
            for (const pid_t member : ProcessTree::members())
                ::kill(member, SIGKILL);
        }
        reapEnded();
        siginfo_t info{};
        // WNOWAIT checks for a child without reaping it; ECHILD means none remain.
        if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT | __WALL) < 0 && errno == ECHILD)
            return;
        const std::int64_t now = monotonicNs();
        if (now >= deadline)
            return;
        // Sleeps at most 10 ms, waking early on a SIGCHLD, then kills and reaps again.
        const std::int64_t left = std::min(killPollNs, deadline - now);
        timespec wait{0, long(left)};
        pollfd watched{m_signalFd, POLLIN, 0};
        ppoll(&watched, 1, &wait, nullptr);
    }
}

std::int64_t ChildProcess::monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The monotonic clock is unaffected by wall-clock changes, so deadlines and exit stamps stay
    // comparable.
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}
