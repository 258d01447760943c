/*
 * Starts the agent as a child process and talks to it over a Unix seqpacket socket. start()
 * prepares a ChildPlan (argv, descriptors, ids) before the fork and hands the fork itself to the
 * long-lived ProcessSpawner thread. It then closes the parent's copies of the child's descriptors
 * and waits for the agent's "ready". request(), send() and awaitReply() all end in awaitMessage(),
 * which polls the channel; when the channel fails, it reads the child's error pipe for a reason.
 * Any transport failure calls breakConnection(), so isRunning() turns false; stop() then waits for
 * the child through its pidfd, kills it if needed, and reaps it.
 */
#include "agentprocess.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// How long stop() waits for the child to end by itself after its socket is closed before sending
// SIGKILL.
const int stopTimeoutMs = 3000;
// runChild keeps the moved descriptors in a fixed stack array, since it cannot allocate after the
// fork; with the four fixed descriptors this leaves room for twelve data files.
const size_t maximumChildFds = 16;

// Forks on one thread that lives as long as the process. A child's
// parent-death signal (bwrap's --die-with-parent) fires when the thread that
// forked it ends, not the process; a worker thread that opened a sandbox may
// end before it. This thread ends only with the process.
class ProcessSpawner
{
public:
    static ProcessSpawner& instance()
    {
        // Never destroyed: the thread may still wait on it while the process exits.
        static ProcessSpawner* spawner = new ProcessSpawner;
        return *spawner;
    }

    // The job lives on the caller's stack; this is sound because the caller does not return until
    // the spawner has set done under the same mutex.
    pid_t spawn(const std::function<pid_t()>& forker)
    {
        Job job{forker, -1, false};
        std::unique_lock<std::mutex> lock(m_mutex);
        m_jobs.push_back(&job);
        m_wake.notify_one();
        // m_done is shared by every waiting caller, hence notify_all in serve(); each caller wakes
        // only when its own job is done.
        m_done.wait(lock, [&] { return job.done; });
        return job.pid;
    }

private:
    struct Job
    {
        std::function<pid_t()> forker;
        pid_t pid;
        bool done;
    };

    ProcessSpawner()
    {
        std::thread([this] { serve(); }).detach();
    }

    void serve()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return !m_jobs.empty(); });
            Job* job = m_jobs.front();
            m_jobs.pop_front();
            // The fork runs with the mutex held, so jobs are served one at a time in queue order,
            // and new callers wait for the lock until it is over.
            job->pid = job->forker();
            job->done = true;
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Job*> m_jobs;
};

// Everything the child needs, prepared before the fork: between fork and
// exec only async-signal-safe calls are made.
struct ChildPlan
{
    std::vector<char*> argv;
    std::vector<char*> envp{nullptr};
    std::vector<int> fds; // become 0, 1, 2, 3, 4...
    const char* workingDirectory;
    // Compared with getppid() in the child, to catch a parent that died before the death signal
    // was armed.
    pid_t parent;
    bool drop;
    uid_t uid;
    gid_t gid;
};

// Writes "sandbox: what: reason" with a single writev and no allocation, then exits with 127. By
// then descriptor 2 is the error pipe, so the parent reads the text in childErrors(). errno must
// still hold the failed call's error.
[[noreturn]] void failChild(const char* what)
{
    const char* reason = std::strerror(errno);
    const struct iovec parts[] = {{const_cast<char*>("sandbox: "), 9},
                                  {const_cast<char*>(what), std::strlen(what)},
                                  {const_cast<char*>(": "), 2},
                                  {const_cast<char*>(reason), std::strlen(reason)},
                                  {const_cast<char*>("\n"), 1}};
    if (writev(STDERR_FILENO, parts, 5) < 0) {}
    _exit(127);
}

[[noreturn]] void runChild(const ChildPlan& plan)
{
    sigset_t none;
    sigemptyset(&none);
    // The mask is inherited from the spawner thread; the program run must start with every signal
    // unblocked.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Moved out of the way first, so that no target overwrites a source.
    int moved[maximumChildFds];
    const int count = int(plan.fds.size());
    for (int i = 0; i < count; ++i)
        moved[i] = fcntl(plan.fds[size_t(i)], F_DUPFD, 64);
    for (int i = 0; i < count; ++i) {
        if (moved[i] < 0 || dup2(moved[i], i) < 0)
            _exit(127);
    }
    // Closes every descriptor from count upward, including the copies at 64 and above, so the
    // program sees only 0 to count-1.
    syscall(SYS_close_range, unsigned(count), ~0u, 0u);
    if (chdir(plan.workingDirectory) != 0)
        failChild("cannot enter the working directory");
    // Supplementary groups and the group id change before the user id, since an unprivileged
    // process can no longer change them afterwards.
    if (plan.drop
        && (syscall(SYS_setgroups, 0, nullptr) != 0
            || syscall(SYS_setresgid, plan.gid, plan.gid, plan.gid) != 0
            || syscall(SYS_setresuid, plan.uid, plan.uid, plan.uid) != 0))
        failChild("cannot switch to the sandbox user");
    // Set after the change of user, which clears it.
    prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    // If the parent ended before the death signal was set, the child was already reparented and no
    // signal will come, so it leaves instead.
    if (getppid() != plan.parent)
        _exit(127);
    // execve does not search PATH, so argv[0] must be a path.
    execve(plan.argv[0], plan.argv.data(), plan.envp.data());
    failChild("cannot start the sandbox");
}

// Returns an anonymous memory file holding text, rewound to offset 0 so the reader starts at the
// beginning. A short write or failed seek gives -1.
int memoryFileWith(const std::string& text)
{
    const int fd = memfd_create("sandbox-data", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    if (write(fd, text.data(), text.size()) != ssize_t(text.size())
        || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The child's descriptors: /dev/null as 0 and 1, the error pipe as 2, the
// socket as 3, the data files from 4 on. A -1 among them means failure.
ChildPlan planFor(const AgentLaunch& launch, int errorPipe, int socket)
{
    ChildPlan plan;
    // The pointers borrow launch's strings, so the plan is valid only while launch lives; start()
    // uses it within its own call.
    for (const std::string& argument : launch.argv)
        plan.argv.push_back(const_cast<char*>(argument.c_str()));
    plan.argv.push_back(nullptr);
    const int nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
    plan.fds = {nullFd, nullFd, errorPipe, socket};
    for (const std::string& data : launch.dataFiles)
        plan.fds.push_back(memoryFileWith(data));
    // More descriptors than runChild's array holds would overflow it; the appended -1 makes
    // start() refuse to fork.
    if (plan.fds.size() > maximumChildFds)
        plan.fds.push_back(-1);
    plan.workingDirectory = launch.workingDirectory.c_str();
    plan.parent = getpid();
    plan.drop = launch.dropPrivileges;
    plan.uid = launch.userId;
    plan.gid = launch.groupId;
    return plan;
}

// Reads errno, so it must be called before anything else can change it.
QString systemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

AgentProcess::~AgentProcess()
{
    stop();
}

bool AgentProcess::start(const AgentLaunch& launch, int readyTimeoutMs, QString* error)
{
    // Index 0 of each pair stays with the parent, index 1 goes to the child. SEQPACKET keeps
    // message boundaries.
    int sockets[2];
    int pipeFds[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0) {
        *error = systemError("cannot create the sandbox's socket");
        return false;
    }
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        close(sockets[0]);
        close(sockets[1]);
        *error = systemError("cannot create the sandbox's error pipe");
        return false;
    }
    m_channel = sockets[0];
    m_errors = pipeFds[0];

    const ChildPlan plan = planFor(launch, pipeFds[1], sockets[1]);
    // If the plan holds a -1, no fork is tried and this errno explains the failure.
    errno = EBADF;
    if (std::find(plan.fds.begin(), plan.fds.end(), -1) == plan.fds.end()) {
        m_pid = ProcessSpawner::instance().spawn([&plan] {
            const pid_t pid = fork();
            if (pid == 0)
                runChild(plan);
            return pid;
        });
    }
    const int spawnErrno = errno;
    // The child's ends of everything stay with the child alone.
    for (size_t i = 1; i < plan.fds.size(); ++i) {
        if (plan.fds[i] >= 0 && plan.fds[i] != plan.fds[0])
            close(plan.fds[i]);
    }
    if (plan.fds[0] >= 0)
        close(plan.fds[0]);
    if (m_pid < 0) {
        errno = spawnErrno;
        *error = systemError("cannot start the sandbox");
        breakConnection();
        return false;
    }
    // On failure m_pidfd stays -1, and stop() then kills without waiting.
    m_pidfd = int(syscall(SYS_pidfd_open, m_pid, 0));
    return awaitReady(readyTimeoutMs, error);
}

// The agent's first message must be "ready"; any other kind may carry an "error" text.
bool AgentProcess::awaitReady(int timeoutMs, QString* error)
{
    WireMessage ready;
    if (!awaitMessage(timeoutMs, &ready, error))
        return false;
    if (ready.kind() == "ready")
        return true;
    *error = QString::fromStdString(ready.value("error", "the sandbox did not start"));
    breakConnection();
    return false;
}

bool AgentProcess::request(const WireMessage& request, const std::vector<int>& descriptors,
                           int timeoutMs, WireMessage* reply, QString* error)
{
    return send(request, descriptors, error) && awaitReply(timeoutMs, reply, error);
}

bool AgentProcess::send(const WireMessage& request, const std::vector<int>& descriptors,
                        QString* error)
{
    if (m_channel < 0) {
        *error = QStringLiteral("the sandbox is not running");
        return false;
    }
    std::string bytes;
    if (!request.encode(&bytes)) {
        *error = QStringLiteral("the request cannot be sent: a text holds a NUL byte, "
                                "or it is larger than %1 bytes")
                     .arg(WireMessage::maximumSize);
        return false;
    }
    if (!request.send(m_channel, descriptors)) {
        *error = systemError("cannot send a request to the sandbox");
        breakConnection();
        return false;
    }
    return true;
}

bool AgentProcess::awaitReply(int timeoutMs, WireMessage* reply, QString* error)
{
    return awaitMessage(timeoutMs, reply, error);
}

// A negative timeout makes poll wait without end. EINTR restarts the wait with the full timeout.
bool AgentProcess::awaitMessage(int timeoutMs, WireMessage* message, QString* error)
{
    pollfd watched{m_channel, POLLIN, 0};
    int ready;
    do {
        ready = poll(&watched, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // After a timeout the connection is closed, so isRunning() is false and later requests are
    // refused.
    if (ready == 0) {
        *error = QStringLiteral("the sandbox did not answer within %1 ms").arg(timeoutMs);
        breakConnection();
        return false;
    }
    // A closed peer also wakes poll, and receive then fails; the error pipe usually says why.
    if (ready < 0 || !WireMessage::receive(m_channel, message)) {
        const QString reason = childErrors();
        *error = reason.isEmpty() ? QStringLiteral("the sandbox stopped") : reason;
        breakConnection();
        return false;
    }
    return true;
}

// Reads at most about 64 KiB, waiting up to a second for each chunk. It keeps the last three
// nonempty lines: "a\nb\nc\nd\n" gives "b; c; d".
QString AgentProcess::childErrors() const
{
    if (m_errors < 0)
        return QString();
    // The child has ended or closed its end by now, so this does not block
    // for long; bubblewrap's complaint is a line or two.
    pollfd watched{m_errors, POLLIN, 0};
    QByteArray text;
    char buffer[4096];
    while (text.size() < 65536 && poll(&watched, 1, 1000) > 0) {
        const ssize_t got = read(m_errors, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, int(got));
    }
    const QStringList lines =
        QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(qMax(0, lines.size() - 3)).join(QStringLiteral("; "));
}

// Closing the channel is what tells the agent, and with it the sandbox, to end; calling this twice
// is harmless.
void AgentProcess::breakConnection()
{
    if (m_channel >= 0)
        close(m_channel);
    m_channel = -1;
}

// Safe to repeat: after one call m_pid is -1 and the function returns early.
void AgentProcess::stop()
{
    breakConnection();
    if (m_errors >= 0)
        close(m_errors);
    m_errors = -1;
    if (m_pid < 0)
        return;
    // Without its socket the agent ends, and with it the sandbox; bwrap is
    // killed only if that takes too long (its --die-with-parent then ends the
    // sandbox).
    pollfd watched{m_pidfd, POLLIN, 0};
    // A pidfd becomes readable when its process ends.
    if (m_pidfd < 0 || poll(&watched, 1, stopTimeoutMs) <= 0)
        kill(m_pid, SIGKILL);
    // Reaps bwrap so that no zombie remains; it retries on EINTR.
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {}
    if (m_pidfd >= 0)
        close(m_pidfd);
    m_pidfd = -1;
    m_pid = -1;
}
