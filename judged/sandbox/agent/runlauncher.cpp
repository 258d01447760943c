#include "runlauncher.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How long after its elapsed-time guard progrun may take to stop the
// program and report, before the agent gives up on it.
const long long runnerGraceMs = 3000;
// The descriptors progrun gets: its standard streams, messages, statistics,
// then the program's output and the cgroup it joins, when the request has them.
enum RunnerFd { RunnerIn, RunnerOut, RunnerMessages, RunnerStats, ProgramOut, Cgroup, RunnerFds };
const size_t statsLimit = 64 * 1024;
const size_t messagesLimit = 16 * 1024;

// A file in memory for what progrun writes: its statistics and messages.
class MemoryFile
{
public:
    explicit MemoryFile(const char* name)
        : m_fd(memfd_create(name, MFD_CLOEXEC))
    {
    }
    ~MemoryFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int fd() const { return m_fd; }
    std::string read(size_t limit) const
    {
        std::string text(limit, '\0');
        const ssize_t got = m_fd >= 0 ? pread(m_fd, &text[0], limit, 0) : -1;
        text.resize(got > 0 ? size_t(got) : 0);
        return text;
    }

private:
    int m_fd;
};

bool writeFile(const char* path, const std::string& text)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    return close(fd) == 0 && ok;
}

void setLimit(int resource, rlim_t value)
{
    rlimit current{};
    getrlimit(resource, &current);
    // An unprivileged process cannot raise its hard limit.
    if (current.rlim_max != RLIM_INFINITY && value > current.rlim_max)
        value = current.rlim_max;
    const rlimit limit{value, value};
    setrlimit(resource, &limit);
}

// Reports why the child could not become the runner; it allocates nothing,
// as it runs in the agent's memory.
[[noreturn]] void failChild(int messagesFd, const char* what)
{
    const char* reason = std::strerror(errno);
    const iovec parts[] = {{const_cast<char*>("sandbox: "), 9},
                           {const_cast<char*>(what), std::strlen(what)},
                           {const_cast<char*>(": "), 2},
                           {const_cast<char*>(reason), std::strlen(reason)},
                           {const_cast<char*>("\n"), 1}};
    if (writev(messagesFd, parts, 5) < 0) {}
    _exit(127);
}

// Waits for the runner's end, the judge's departure or the watchdog.
enum class Wait { Ended, JudgeGone, Overdue };

long long monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

Wait waitForRunner(pid_t pid, int channel, long long timeoutMs)
{
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    const long long deadline = timeoutMs < 0 ? -1 : monotonicMs() + timeoutMs;
    Wait result = Wait::Ended;
    for (;;) {
        // Without a pidfd (kernels before 5.3) the end is checked every 10 ms.
        long long slice = pidfd < 0 ? 10 : -1;
        if (deadline >= 0) {
            const long long left = deadline - monotonicMs();
            if (left <= 0) {
                result = Wait::Overdue;
                break;
            }
            slice = slice < 0 ? left : std::min(slice, left);
        }
        pollfd watched[2] = {{channel, POLLRDHUP, 0}, {pidfd, POLLIN, 0}};
        if (poll(watched, pidfd < 0 ? 1 : 2, int(slice)) < 0 && errno != EINTR)
            break;
        if (watched[0].revents & (POLLHUP | POLLERR | POLLRDHUP)) {
            result = Wait::JudgeGone;
            break;
        }
        siginfo_t info{};
        if ((pidfd >= 0 && (watched[1].revents & POLLIN))
            || (pidfd < 0 && waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0
                && info.si_pid == pid))
            break;
    }
    if (pidfd >= 0)
        close(pidfd);
    return result;
}

} // namespace

RunLauncher::RunLauncher(const std::string& runnerPath, bool isolated, const SeccompFilter* filter)
    : m_runnerPath(runnerPath),
      m_isolated(isolated),
      m_filter(filter),
      m_uidMap(std::to_string(getuid()) + ' ' + std::to_string(getuid()) + " 1"),
      m_gidMap(std::to_string(getgid()) + ' ' + std::to_string(getgid()) + " 1"),
      m_childStack(256 * 1024)
{
}

RunLauncher::Outcome RunLauncher::run(const RunRequest& request, std::vector<int>* descriptors,
                                      int channel, bool* judgeGone) const
{
    Outcome outcome;
    const MemoryFile stats("stats");
    const MemoryFile messages("messages");
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const int input = request.stdinDescriptor >= 0 ? request.stdinDescriptor : devNull;
    const int fds[RunnerFds] = {input,
                                devNull,
                                messages.fd(),
                                stats.fd(),
                                request.stdoutDescriptor,
                                request.cgroupDescriptor};
    const pid_t pid = startChild(request, fds, true);
    const int startError = errno;
    if (devNull >= 0)
        close(devNull);
    for (const int fd : *descriptors)
        close(fd);
    descriptors->clear();
    if (pid < 0) {
        outcome.error = std::string("cannot start the runner: ") + std::strerror(startError);
        return outcome;
    }
    outcome.started = true;

    // progrun limits CPU time and ends a run at ten times the limit plus ten
    // seconds of elapsed time at the latest.
    const long long timeoutMs =
        request.timeLimitMs < 0 ? -1 : 10 * request.timeLimitMs + 10000 + runnerGraceMs;
    const Wait waited = waitForRunner(pid, channel, timeoutMs);
    // Isolated, pid is the first process of the run's namespace: its end
    // ends everything else in it, and killing it does so at once. Otherwise
    // what is left of the run's process group goes, while progrun is not yet
    // reaped and its number cannot have been given to anyone else.
    if (!m_isolated)
        kill(-pid, SIGKILL);
    else if (waited != Wait::Ended)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}

    *judgeGone = waited == Wait::JudgeGone;
    if (waited == Wait::Overdue)
        outcome.error = "the runner did not finish within " + std::to_string(timeoutMs) + " ms";
    else if (WIFEXITED(status))
        outcome.runnerStatus = WEXITSTATUS(status);
    else
        outcome.error = "the runner was killed by signal " + std::to_string(WTERMSIG(status));
    outcome.stats = stats.read(statsLimit);
    outcome.messages = messages.read(messagesLimit);
    return outcome;
}

bool RunLauncher::probe(std::string* error) const
{
    const MemoryFile messages("messages");
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const int fds[RunnerFds] = {devNull, devNull, messages.fd(), devNull, -1, -1};
    RunRequest request;
    request.workingDirectory = "/";
    const pid_t pid = startChild(request, fds, false);
    if (devNull >= 0)
        close(devNull);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        *error = std::string("cannot start a process for a run: ") + std::strerror(errno);
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    *error = messages.read(messagesLimit);
    if (!error->empty() && error->back() == '\n')
        error->pop_back();
    return false;
}

pid_t RunLauncher::startChild(const RunRequest& request, const int fds[], bool runRunner) const
{
    // Everything the child needs is prepared here: it shares this process's
    // memory until its exec (vfork-like, which saves copying the agent), so
    // it makes system calls only and allocates nothing.
    ChildPlan plan{this, &request, fds, runRunner, runnerArguments(request), {}, {}};
    for (const std::string& argument : plan.arguments)
        plan.argv.push_back(const_cast<char*>(argument.c_str()));
    plan.argv.push_back(nullptr);
    for (const std::string& entry : request.environment)
        plan.envp.push_back(const_cast<char*>(entry.c_str()));
    plan.envp.push_back(nullptr);

    // With new namespaces when isolated: the child is the first process of
    // its process namespace.
    const int flags = (m_isolated ? CLONE_NEWUSER | CLONE_NEWPID : 0) | CLONE_VM | CLONE_VFORK;
    char* stackTop = m_childStack.data() + m_childStack.size();
    return clone(&RunLauncher::childMain, stackTop, flags | SIGCHLD, &plan);
}

int RunLauncher::childMain(void* plan)
{
    const ChildPlan& childPlan = *static_cast<const ChildPlan*>(plan);
    childPlan.launcher->becomeRunner(childPlan);
}

void RunLauncher::becomeRunner(const ChildPlan& plan) const
{
    const int* fds = plan.fds;
    // The agent keeps itself from being traced, which also makes the /proc
    // files of its children root's; this child must write its own id maps.
    // Nothing else runs in the new namespaces yet, and progrun makes itself
    // untraceable again as it starts.
    prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    if (m_isolated && !enterOwnIds())
        failChild(fds[2], "cannot map the user and group ids of a run");
    // The run must not outlive the agent.
    prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (!m_isolated)
        setpgid(0, 0);
    applyLimits(*plan.request);

    // Moved out of the way first, so that no target overwrites a source.
    int moved[RunnerFds];
    for (int i = 0; i < RunnerFds; ++i)
        moved[i] = fds[i] < 0 ? -1 : fcntl(fds[i], F_DUPFD, 16);
    for (int i = 0; i < RunnerFds; ++i) {
        if (fds[i] >= 0 && (moved[i] < 0 || dup2(moved[i], i) < 0))
            failChild(fds[RunnerMessages], "cannot set up the runner's descriptors");
    }
    // The places of absent descriptors stay closed.
    for (int i = ProgramOut; i < RunnerFds; ++i) {
        if (fds[i] < 0)
            close(i);
    }
    syscall(SYS_close_range, unsigned(RunnerFds), ~0u, 0u);
    if (chdir(plan.request->workingDirectory.c_str()) != 0)
        failChild(2, "cannot enter the working directory");
    if (m_isolated && !m_filter->install())
        failChild(2, "cannot install the system-call filter");
    if (!plan.runRunner)
        _exit(0);
    execve(m_runnerPath.c_str(), plan.argv.data(), plan.envp.data());
    failChild(2, "cannot start the runner");
}

bool RunLauncher::enterOwnIds() const
{
    // The run keeps the sandbox's ids: only they are mapped, so nothing in
    // the run is root of its namespace once progrun has started.
    return writeFile("/proc/self/setgroups", "deny") && writeFile("/proc/self/uid_map", m_uidMap)
           && writeFile("/proc/self/gid_map", m_gidMap);
}

void RunLauncher::applyLimits(const RunRequest& request) const
{
    // RLIMIT_NPROC counts the tasks of the real user in the run's own user
    // namespace: progrun, and the program's processes and threads.
    if (m_isolated && request.maxProcesses >= 0)
        setLimit(RLIMIT_NPROC, rlim_t(1 + request.maxProcesses));
    if (request.outputLimitBytes > 0)
        setLimit(RLIMIT_FSIZE, rlim_t(request.outputLimitBytes));
    setLimit(RLIMIT_CORE, 0);
    const long long stack =
        request.stackLimitBytes > 0 ? request.stackLimitBytes : request.memoryLimitKB * 1024;
    if (stack > 0)
        setLimit(RLIMIT_STACK, rlim_t(stack));
    if (request.maxOpenFiles > 0)
        setLimit(RLIMIT_NOFILE, rlim_t(request.maxOpenFiles));
}

std::vector<std::string> RunLauncher::runnerArguments(const RunRequest& request) const
{
    std::vector<std::string> arguments{m_runnerPath, "--cpu",
                                       "-t",         std::to_string(request.timeLimitMs),
                                       "-m",         std::to_string(request.memoryLimitKB)};
    if (request.stdoutDescriptor >= 0)
        arguments.insert(arguments.end(), {"--ro-fd", std::to_string(ProgramOut)});
    if (request.cgroupDescriptor >= 0)
        arguments.insert(arguments.end(), {"--cgroup-fd", std::to_string(Cgroup)});
    if (request.ignoreBrokenPipe)
        arguments.push_back("--ignore-sigpipe");
    const std::pair<const char*, const std::string*> streams[] = {{"--ri", &request.stdinPath},
                                                                  {"--ro", &request.stdoutPath},
                                                                  {"--err", &request.stderrPath}};
    for (const auto& stream : streams) {
        if (!stream.second->empty()) {
            arguments.push_back(stream.first);
            arguments.push_back(*stream.second);
        }
    }
    arguments.insert(arguments.end(), {"--stats", "/proc/self/fd/3", "--"});
    arguments.insert(arguments.end(), request.argv.begin(), request.argv.end());
    return arguments;
}
