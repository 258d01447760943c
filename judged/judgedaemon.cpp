/*
 * Runs a judge process from start to exit. setUp opens the store, creates and locks down the cache
 * directories, clears what dead judges on this host left behind, registers a row per worker name
 * and starts the workers. supervise then waits on signals, writing heartbeats, giving back
 * abandoned claims and pruning old test data, each on its own interval. shutDown stops and joins
 * the workers, removes their rows and hands their claims back. Worker names, rows and the work
 * directory are keyed by host and process id, so separate judge processes can share one store.
 */
#include "judgedaemon.h"

#include "processliveness.h"
#include "sandbox.h"
#include "testdatacache.h"
#include "worktree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As root, the sandboxes run as an unprivileged user, which must be able to
// pass through every directory above the cache (as another user, or in the
// sandbox's group). Otherwise the sandbox runs as the judge's own user.
bool sandboxCanReach(const QString& directory, gid_t sandboxGroup, QString* blocking)
{
    // Not root: the sandbox runs as this same user, who owns the cache, so nothing needs checking.
    if (::geteuid() != 0)
        return true;
    // Starts at the parent, because secureCache sets up the directory itself; for /var/cache/judge
    // it checks /var/cache, /var and /.
    QString path = QFileInfo(QDir::cleanPath(directory)).path();
    while (!path.isEmpty()) {
        struct stat info;
        // Passing through needs only the search bit, for others, or for the group when the
        // directory's group is the sandbox's.
        const bool passes = ::stat(QFile::encodeName(path).constData(), &info) == 0
                            && ((info.st_mode & S_IXOTH)
                                || (info.st_gid == sandboxGroup && (info.st_mode & S_IXGRP)));
        if (!passes) {
            *blocking = path;
            return false;
        }
        // The parent of "/" is "/" again, so the loop must stop here.
        if (path == QLatin1String("/"))
            break;
        path = QFileInfo(path).path();
    }
    return true;
}

// The cache holds every problem's answers: its owner alone may look in.
// As root, the sandbox's group may pass and read too (its programs are
// shown their files), and everything made below takes that group.
bool secureCache(const QString& root, gid_t sandboxGroup, QString* error)
{
    const QByteArray path = QFile::encodeName(root);
    // As root: owner root, the sandbox's group and mode 02750, whose setgid bit gives entries made
    // below that group; chmod follows chown, which may clear that bit. Otherwise 0700, owner only.
    const bool ok = ::geteuid() == 0 ? ::chown(path.constData(), 0, sandboxGroup) == 0
                                           && ::chmod(path.constData(), 02750) == 0
                                     : ::chmod(path.constData(), 0700) == 0;
    if (!ok)
        *error = QStringLiteral("cannot make the cache directory %1 private: %2")
                     .arg(root, QString::fromLocal8Bit(std::strerror(errno)));
    return ok;
}

} // namespace

JudgeDaemon::JudgeDaemon(const JudgeConfig& config)
    : m_config(config),
      m_host(ProcessLiveness::hostName()),
      m_pid(QCoreApplication::applicationPid())
{
    // Names such as "host/4321/0": host, process id and worker index.
    for (int i = 0; i < m_config.workers; ++i)
        m_names.append(QStringLiteral("%1/%2/%3").arg(m_host).arg(m_pid).arg(i));
}

JudgeDaemon::~JudgeDaemon() = default;

int JudgeDaemon::run()
{
    if (!setUp())
        return 1;
    supervise();
    shutDown();
    // Exit status 1 if any worker reports failure, as for a failed setup; otherwise 0.
    const bool workerFailed = std::any_of(m_workers.begin(), m_workers.end(),
                                          [](const auto& worker) { return worker->failed(); });
    // Workers are destroyed only after shutDown has joined them.
    m_workers.clear();
    return workerFailed ? 1 : 0;
}

bool JudgeDaemon::setUp()
{
    if (!m_signals.isValid()) {
        qCritical("cannot set up signal handling");
        return false;
    }
    if (!m_store.open(m_config.databasePath)) {
        qCritical("%s", qPrintable(m_store.error()));
        return false;
    }
    QString unreachable;
    const gid_t sandboxGroup = SandboxConfig().groupId;
    // The three directories are created and secured in turn; secureCache writes its message into
    // unreachable.
    for (const QString& directory :
         {m_config.cacheRoot, m_config.problemsDir(), m_config.workRoot()}) {
        if (!QDir().mkpath(directory)) {
            qCritical("cannot create the cache directory %s", qPrintable(directory));
            return false;
        }
        if (!secureCache(directory, sandboxGroup, &unreachable)) {
            qCritical("%s", qPrintable(unreachable));
            return false;
        }
    }
    if (!sandboxCanReach(m_config.cacheRoot, sandboxGroup, &unreachable)) {
        qCritical("the sandbox user cannot reach the cache directory %s: %s is not searchable"
                  " by others (choose another with --cache)",
                  qPrintable(m_config.cacheRoot), qPrintable(unreachable));
        return false;
    }
    // Cleanup and pruning come before this process registers and starts any worker.
    removeDeadWorkDirs();
    pruneTestData();
    // Rows of an earlier process that had this pid name claims nobody holds.
    if (!m_store.removeWorkers(m_host, m_pid) || !m_store.registerWorkers(m_names, m_host, m_pid)) {
        qCritical("cannot register the workers: %s", qPrintable(m_store.error()));
        return false;
    }
    // Claims of dead judges go back to the queue before the new workers start taking work.
    releaseStaleClaims();
    const QString workDir = m_config.workRoot() + QStringLiteral("/%1-%2").arg(m_host).arg(m_pid);
    for (int i = 0; i < m_names.size(); ++i) {
        // Each worker gets its own directory below this process's one, and a callback that wakes
        // the supervisor's wait.
        m_workers.push_back(std::make_unique<JudgeWorker>(m_config, m_names.at(i),
                                                          workDir + QStringLiteral("/w%1").arg(i),
                                                          [this] { m_signals.wake(); }));
    }
    for (const auto& worker : m_workers)
        worker->start();
    qInfo("judging %s with %d worker(s)%s", qPrintable(m_config.databasePath), m_config.workers,
          m_config.once ? ", until the queue is empty" : "");
    return true;
}

void JudgeDaemon::removeDeadWorkDirs() const
{
    const QString prefix = m_host + QLatin1Char('-');
    const QDir root(m_config.workRoot());
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!name.startsWith(prefix))
            continue;
        bool ok = false;
        const qint64 pid = name.mid(prefix.size()).toLongLong(&ok);
        // This host's directory is removed when its judge is dead, or when it carries this
        // process's own pid and so is left over from earlier; names that do not parse as a number
        // are kept.
        if (ok && (pid == m_pid || !ProcessLiveness::isJudgeAlive(pid)))
            WorkTree::remove(root.filePath(name));
    }
}

void JudgeDaemon::pruneTestData() const
{
    const int removed = TestDataCache(m_config.problemsDir()).prune(unusedVersionDays);
    if (removed > 0)
        qInfo("removed %d test data version(s) unused for %d days", removed, unusedVersionDays);
}

void JudgeDaemon::supervise()
{
    QElapsedTimer sinceHeartbeat;
    QElapsedTimer sinceRelease;
    QElapsedTimer sincePrune;
    sinceHeartbeat.start();
    sinceRelease.start();
    sincePrune.start();
    for (;;) {
        // The wait lasts until the next heartbeat is due: with a 10000 ms interval and 4000 ms
        // gone it is 6000 ms, and never negative when the loop runs late.
        const int wait = int(std::max<qint64>(0, heartbeatIntervalMs - sinceHeartbeat.elapsed()));
        // True means a stop signal; otherwise the wait timed out or a worker woke it.
        if (m_signals.wait(wait)) {
            qInfo("stopping");
            return;
        }
        // The loop also ends when every worker has finished by itself.
        if (allWorkersFinished())
            return;
        if (sinceHeartbeat.elapsed() >= heartbeatIntervalMs) {
            if (!m_store.heartbeat(m_names, m_host, m_pid))
                qWarning("cannot write the heartbeat: %s", qPrintable(m_store.error()));
            sinceHeartbeat.restart();
        }
        // Release and prune are checked only when a wait returns, so each can run up to one
        // heartbeat interval after it falls due.
        if (sinceRelease.elapsed() >= releaseIntervalMs) {
            releaseStaleClaims();
            sinceRelease.restart();
        }
        if (sincePrune.elapsed() >= pruneIntervalMs) {
            pruneTestData();
            sincePrune.restart();
        }
    }
}

bool JudgeDaemon::allWorkersFinished() const
{
    return std::all_of(m_workers.begin(), m_workers.end(),
                       [](const auto& worker) { return worker->finished(); });
}

void JudgeDaemon::shutDown()
{
    // Every worker is told to stop before any is joined, so they wind down together, not one after
    // another.
    for (const auto& worker : m_workers)
        worker->stop();
    for (const auto& worker : m_workers)
        worker->join();
    // Whatever a worker could not write or give back goes back to the queue.
    if (!m_store.removeWorkers(m_host, m_pid))
        qWarning("cannot remove the workers: %s", qPrintable(m_store.error()));
    releaseStaleClaims();
    // Removed last, once no worker uses it.
    WorkTree::remove(m_config.workRoot() + QStringLiteral("/%1-%2").arg(m_host).arg(m_pid));
}

void JudgeDaemon::releaseStaleClaims()
{
    const int released =
        m_store.releaseStaleClaims(m_host, m_pid, staleAfterSeconds, ProcessLiveness::isJudgeAlive);
    // Negative means the store call failed; otherwise it is the count of claims given back.
    if (released < 0)
        qWarning("cannot check for abandoned claims: %s", qPrintable(m_store.error()));
    else if (released > 0)
        qInfo("gave %d abandoned claim(s) back to the queue", released);
}
