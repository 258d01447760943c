#include "childprocess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr std::int64_t fallbackPollNs = 10000000;

class SpawnSettings
{
public:
    SpawnSettings(const int streams[3])
    {
        posix_spawn_file_actions_init(&m_actions);
        for (int target = 0; target < 3; ++target) {
            if (streams[target] >= 0)
                posix_spawn_file_actions_adddup2(&m_actions, streams[target], target);
        }
        // The runner's own descriptors, and whatever its caller left open,
        // are none of the program's business.
        posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);

        posix_spawnattr_init(&m_attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        posix_spawnattr_setsigdefault(&m_attributes, &all);
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSettings()
    {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &m_actions; }
    const posix_spawnattr_t* attributes() const { return &m_attributes; }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

} // namespace

ChildProcess::ChildProcess()
{
    sigset_t childSignal;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    sigprocmask(SIG_BLOCK, &childSignal, nullptr);
    m_signalFd = signalfd(-1, &childSignal, SFD_CLOEXEC | SFD_NONBLOCK);
}

ChildProcess::~ChildProcess()
{
    if (m_signalFd >= 0)
        ::close(m_signalFd);
}

bool ChildProcess::start(const std::string& path, const std::vector<std::string>& argv,
                         const int streams[3], std::string* error)
{
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    const SpawnSettings settings(streams);
    const int failure = posix_spawn(&m_pid, path.c_str(), settings.actions(), settings.attributes(),
                                    arguments.data(), environ);
    if (failure != 0) {
        *error = std::string("execvp: ") + std::strerror(failure);
        m_pid = -1;
        return false;
    }
    return true;
}

bool ChildProcess::crashed() const
{
    return WIFSIGNALED(m_status);
}

int ChildProcess::exitCode() const
{
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 0;
}

void ChildProcess::reapEnded()
{
    signalfd_siginfo info;
    while (::read(m_signalFd, &info, sizeof info) == ssize_t(sizeof info)) {}
    int status = 0;
    pid_t ended;
    while ((ended = waitpid(-1, &status, WNOHANG | __WALL)) > 0) {
        if (ended == m_pid) {
            m_exited = true;
            m_status = status;
        }
    }
}

bool ChildProcess::waitUntil(std::int64_t deadlineNs)
{
    reapEnded();
    while (!m_exited) {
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
        if (ppoll(&watched, 1, timeout, nullptr) < 0 && errno != EINTR)
            return false;
        reapEnded();
    }
    return true;
}

void ChildProcess::terminate()
{
    if (m_pid > 0 && !m_exited)
        ::kill(m_pid, SIGTERM);
}

void ChildProcess::kill()
{
    if (m_pid > 0 && !m_exited)
        ::kill(m_pid, SIGKILL);
}

std::int64_t ChildProcess::monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}
