/*
 * Starts a program as a child process under a chosen account, using fork and execve directly, and
 * waits for it to end. start builds the argument and environment arrays with prepare before
 * forking; the child then runs becomeChild, which exits with 126 when a setup step fails and with
 * 127 when execve fails. serverAccount chooses the account: the current user unless running as
 * root, otherwise postgres or nobody. waitForEnd waits on a pidfd where the kernel offers one,
 * otherwise sleeps in steps of at most 5 ms, and reaps the child through hasEnded.
 */
#include "accountprocess.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// What execve needs, made before fork: the child may only make
// async-signal-safe calls.
struct ExecArguments
{
    std::vector<QByteArray> storage;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

bool keepsVariable(const char* entry)
{
    // Drops every variable that starts with PG or LC_, plus LANG and LANGUAGE; LANGUAGE needs its
    // own check because the "LANG=" prefix, with its =, does not match it.
    return std::strncmp(entry, "PG", 2) != 0 && std::strncmp(entry, "LC_", 3) != 0
           && std::strncmp(entry, "LANG=", 5) != 0 && std::strncmp(entry, "LANGUAGE=", 9) != 0;
}

void prepare(ExecArguments& exec, const QString& program, const QStringList& arguments)
{
    exec.storage.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        exec.storage.push_back(argument.toUtf8());
    // storage holds the program and its arguments first; argumentCount marks where the environment
    // entries begin, so the loop below can split storage into argv and envp.
    const size_t argumentCount = exec.storage.size();
    for (char** entry = environ; *entry; ++entry) {
        if (keepsVariable(*entry))
            exec.storage.emplace_back(*entry);
    }
    // English messages, which the cluster reads in its log.
    exec.storage.emplace_back("LC_ALL=C");
    for (size_t i = 0; i < exec.storage.size(); ++i)
        (i < argumentCount ? exec.argv : exec.envp).push_back(exec.storage[i].data());
    // execve needs both arrays ended by a null pointer.
    exec.argv.push_back(nullptr);
    exec.envp.push_back(nullptr);
}

// In the child, between fork and exec.
[[noreturn]] void becomeChild(const ExecArguments& exec, const AccountProcess::Account& account,
                              const QByteArray& directory, int input, int log, int deathSignal,
                              pid_t parent)
{
    sigset_t none;
    sigemptyset(&none);
    // The child inherits the parent's blocked signals; clearing the mask lets the started program
    // receive them.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // setgroups drops the supplementary groups, and setgid has to come before setuid, because once
    // root is given up the group can no longer be changed.
    if (account.switchUser
        && (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0))
        _exit(126);
    // After the change of user, which clears it.
    if (deathSignal != 0 && (prctl(PR_SET_PDEATHSIG, deathSignal) != 0 || getppid() != parent))
        _exit(126);
    if (dup2(input, STDIN_FILENO) < 0 || dup2(log, STDOUT_FILENO) < 0
        || dup2(log, STDERR_FILENO) < 0 || chdir(directory.constData()) != 0)
        _exit(126);
    // argv[0] is used as the path itself; execve does not search PATH.
    execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    _exit(127);
}

bool lookUp(const char* name, AccountProcess::Account* account)
{
    const passwd* entry = getpwnam(name);
    if (!entry)
        return false;
    account->uid = entry->pw_uid;
    account->gid = entry->pw_gid;
    account->switchUser = true;
    return true;
}

void pause(int milliseconds)
{
    // The nanosecond field holds whole milliseconds only below 1000; waitForEnd passes at most 5.
    const timespec interval{0, milliseconds * 1000000L};
    nanosleep(&interval, nullptr);
}

} // namespace

bool AccountProcess::serverAccount(Account* account, QString* error)
{
    // When not running as root, a default Account, whose switchUser is false, keeps the child as
    // the current user.
    if (geteuid() != 0) {
        *account = Account();
        return true;
    }
    // postgres is tried first; nobody is used only when there is no postgres account.
    if (lookUp("postgres", account) || lookUp("nobody", account))
        return true;
    *error = QStringLiteral("running as root, and there is no account \"postgres\" or \"nobody\" "
                            "to run the server as");
    return false;
}

pid_t AccountProcess::start(const QString& program, const QStringList& arguments,
                            const Account& account, const QString& directory,
                            const QString& logFile, int deathSignal, QString* error)
{
    ExecArguments exec;
    prepare(exec, program, arguments);
    const QByteArray workingDirectory = QFile::encodeName(directory);
    // Both descriptors are opened with O_CLOEXEC, so only the dup2 copies made in the child reach
    // the started program.
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int log = open(QFile::encodeName(logFile).constData(),
                         O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const pid_t parent = getpid();
    // fork is tried only when both files opened; otherwise pid is -1 and errno still comes from
    // the failed open.
    const pid_t pid = input >= 0 && log >= 0 ? fork() : -1;
    if (pid == 0)
        becomeChild(exec, account, workingDirectory, input, log, deathSignal, parent);
    // errno is saved before close can change it.
    const int forkError = errno;
    if (input >= 0)
        close(input);
    if (log >= 0)
        close(log);
    if (pid < 0)
        *error = QStringLiteral("cannot start %1: %2").arg(program, strerror(forkError));
    return pid;
}

bool AccountProcess::hasEnded(pid_t pid, int* status)
{
    pid_t result;
    do {
        result = waitpid(pid, status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    // ECHILD also counts as ended, since the pid is no longer a child that can be waited for;
    // status is left unchanged then.
    return result == pid || (result < 0 && errno == ECHILD);
}

bool AccountProcess::waitForEnd(pid_t pid, int timeoutMs, int* status)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The kernel says when the child ends; where it cannot (no pidfd),
    // look at short intervals.
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    while (!hasEnded(pid, status)) {
        const qint64 left = timeoutMs - elapsed.elapsed();
        if (left <= 0) {
            if (pidfd >= 0)
                close(pidfd);
            return false;
        }
        if (pidfd >= 0) {
            pollfd ended{pidfd, POLLIN, 0};
            // poll returns once the pidfd becomes readable when the child exits, or when the time
            // left runs out; the loop then checks again through hasEnded.
            poll(&ended, 1, int(left));
        } else {
            // Sleeps at most 5 ms, or less when less time remains: with 3 ms left it sleeps 3.
            pause(int(qMin<qint64>(left, 5)));
        }
    }
    if (pidfd >= 0)
        close(pidfd);
    return true;
}

QString AccountProcess::describeStatus(int status)
{
    if (WIFEXITED(status))
        return QStringLiteral("exit code %1").arg(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return QStringLiteral("signal %1").arg(WTERMSIG(status));
    // A status that is neither an exit nor a signal is shown as its raw number.
    return QStringLiteral("status %1").arg(status);
}
