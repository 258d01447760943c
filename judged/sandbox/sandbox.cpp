/*
 * Implements Sandbox on top of an agent process. open finds progrun, the agent and, when isolated,
 * bubblewrap; it then prepares the scratch space, starts the agent and, when isolated, probes it
 * once. run turns a SandboxRun into a RunRequest with its descriptors, optionally inside a fresh
 * RunCgroup, sends it, waits for the reply and passes the resulting AgentReport to
 * RunVerdict::decide. open, isOpen, run and clearScratch hold the one mutex in Private, so runs on
 * one Sandbox happen one at a time; the other scratch helpers forward to ScratchSpace without
 * taking it.
 */
#include "sandbox.h"

#include "agentprocess.h"
#include "bwrapcommand.h"
#include "runcgroups.h"
#include "runrequest.h"
#include "runverdict.h"
#include "scratchspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The time, in ms, that open waits for the agent to start.
const int readyTimeoutMs = 10000;
// The time, in ms, that open waits for the agent's answer to the probe.
const int probeTimeoutMs = 10000;
// Beyond the longest elapsed time of a run (ten times the CPU time limit
// plus ten seconds, for a program slowed down by a busy machine): the
// agent's own margin, and slack for a loaded machine.
const int replyMarginMs = 3000 + 5000;

// One descriptor, closed with the object.
class OwnedFd
{
public:
    // Takes ownership of fd; -1 means none.
    explicit OwnedFd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~OwnedFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int get() const { return m_fd; }
    // Closes now rather than at scope end; run uses this once the agent holds its own copies.
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Must be called right after the failing call, before anything else can change errno.
QString systemError(const QString& what)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

// A test's input for the program, open read-only. As root the sandbox is
// another user, who may read the file but not change it; a sandbox of the
// judge's own user could reopen the file for writing through
// /proc/self/fd/0, so it gets a sealed copy in memory instead.
int openInput(const QString& path, bool sealedCopy, QString* error)
{
    // Without sealedCopy, the opened file itself is returned; a failed open returns -1 with *error
    // set.
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0 || !sealedCopy) {
        if (file < 0)
            *error = systemError(QStringLiteral("cannot open the input %1").arg(path));
        return file;
    }
    const OwnedFd source(file);
    // The copy is made with sendfile from the file into a memfd. A call interrupted by a signal is
    // retried. A return of 0 before st_size bytes were copied, as when the file shrank, counts as
    // failure.
    const int copy = memfd_create("input", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    struct stat status
    {};
    bool ok = copy >= 0 && fstat(file, &status) == 0;
    // A file of size zero skips the loop and yields an empty sealed copy.
    for (off_t done = 0; ok && done < status.st_size;) {
        const ssize_t sent = sendfile(copy, file, nullptr, size_t(status.st_size - done));
        ok = sent > 0 || (sent < 0 && errno == EINTR);
        done += sent > 0 ? sent : 0;
    }
    // The seals forbid any write or size change and any further sealing. lseek rewinds the copy,
    // whose offset sendfile advanced, so the program reads from the start.
    ok = ok
         && fcntl(copy, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0
         && lseek(copy, 0, SEEK_SET) == 0;
    if (!ok) {
        *error = systemError(QStringLiteral("cannot copy the input %1").arg(path));
        if (copy >= 0)
            ::close(copy);
        return -1;
    }
    return copy;
}

struct Tools
{
    std::string runner;
    std::string agent;
    std::string bwrap;
};

QString ownDirectory()
{
    // Resolves /proc/self/exe to the real path of the running executable and takes its directory.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
}

bool findTool(const QString& configured, const QString& fallback, const QString& what,
              std::string* path, QString* error)
{
    // A configured path wins over the fallback, and the error names whichever candidate was tried.
    const QString candidate = configured.isEmpty() ? fallback : configured;
    const QFileInfo file(candidate);
    if (candidate.isEmpty() || !file.isFile() || !file.isExecutable()) {
        *error = QStringLiteral("%1 not found%2")
                     .arg(what, candidate.isEmpty() ? QString() : ": " + candidate);
        return false;
    }
    *path = QFile::encodeName(file.canonicalFilePath()).toStdString();
    return true;
}

// True when every directory on the way to the file lets others pass and the
// file lets others read and run it.
bool othersReach(const QString& file)
{
    // Only the others' execute bit is tested: on the file, and on each parent directory up to but
    // not including the root.
    if (!(QFileInfo(file).permissions() & QFile::ExeOther))
        return false;
    for (QDir dir = QFileInfo(file).dir(); !dir.isRoot(); dir.cdUp()) {
        if (!(QFileInfo(dir.path()).permissions() & QFile::ExeOther))
            return false;
    }
    return true;
}

// As root, bubblewrap and everything it starts run as the sandbox user, who
// must reach progrun and the agent. A build below a private directory (a
// home folder, a temporary directory of mode 700) is out of its reach, so
// such a tool is copied, once per process, into a directory that everyone
// may enter and only root may change, removed when the process ends.
bool reachableTool(std::string* path, QString* error)
{
    // These statics are shared by the whole process and guarded by the mutex, so each tool is
    // copied at most once.
    static std::mutex mutex;
    static QTemporaryDir* staging = nullptr;
    static QHash<QString, std::string> staged;
    const QString original = QFile::decodeName(path->c_str());
    // No copy is made unless the process is root and the tool is out of the others' reach.
    if (geteuid() != 0 || othersReach(original))
        return true;
    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto it = staged.constFind(original); it != staged.constEnd()) {
        *path = *it;
        return true;
    }
    if (!staging) {
        // The function-local static lives until the process exits, and QTemporaryDir removes the
        // directory then.
        static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/sandboxtools-XXXXXX"));
        staging = &dir;
    }
    // This is mode 755, applied to both the staging directory and each copy.
    const QFileDevice::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                              | QFile::ReadGroup | QFile::ExeGroup
                                              | QFile::ReadOther | QFile::ExeOther;
    const QString copy = staging->filePath(QFileInfo(original).fileName());
    if (!staging->isValid() || !QFile::setPermissions(staging->path(), everyone)
        || !QFile::copy(original, copy) || !QFile::setPermissions(copy, everyone)) {
        *error = QStringLiteral("cannot copy %1 where the sandbox user reaches it").arg(original);
        return false;
    }
    *path = QFile::encodeName(copy).toStdString();
    staged.insert(original, *path);
    return true;
}

bool findTools(const SandboxTools& tools, bool isolated, Tools* found, QString* error)
{
    // The defaults are progrun and sandboxagent next to the judge's own executable.
    const QString here = ownDirectory();
    if (!findTool(tools.runnerPath, here + QStringLiteral("/progrun"), QStringLiteral("progrun"),
                  &found->runner, error)
        || !findTool(tools.agentPath, here + QStringLiteral("/sandboxagent"),
                     QStringLiteral("the sandbox agent"), &found->agent, error)
        || !reachableTool(&found->runner, error) || !reachableTool(&found->agent, error))
        return false;
    if (!isolated)
        return true;
    // bubblewrap is looked up on PATH, falling back to /usr/bin/bwrap; a configured bwrapPath wins
    // over both.
    QString bwrap = QStandardPaths::findExecutable(QStringLiteral("bwrap"));
    if (bwrap.isEmpty())
        bwrap = QStringLiteral("/usr/bin/bwrap");
    if (findTool(tools.bwrapPath, bwrap, QStringLiteral("bubblewrap"), &found->bwrap, error))
        return true;
    *error += QStringLiteral(" (install the Debian package bubblewrap)");
    return false;
}

// Replaces a base entry with the same key, or adds the entry. An entry
// without a key ("VALUE", "=VALUE") is no environment entry and is left out.
void setEnvironment(std::vector<std::string>* environment, const std::string& entry)
{
    // Example: "A=1" replaces an existing "A=0". The key keeps its '=', so "PATH=" never matches
    // "PATHX=...".
    const size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0)
        return;
    const std::string key = entry.substr(0, equals + 1);
    for (std::string& existing : *environment) {
        if (existing.compare(0, key.size(), key) == 0) {
            existing = entry;
            return;
        }
    }
    environment->push_back(entry);
}

} // namespace

struct Sandbox::Private
{
    explicit Private(SandboxConfig configuration)
        : config(std::move(configuration))
    {
    }

    QString boxPath() const
    {
        // Isolated, the program sees the scratch directory at /box; in plain mode it sees the host
        // directory itself.
        return config.isolated ? QStringLiteral("/box") : QDir::cleanPath(config.scratchDir);
    }
    // In the development mode, paths as the program would see them inside
    // become host paths.
    std::string toHost(const QString& path) const;
    RunRequest request(const SandboxRun& run) const;
    AgentLaunch launch(const Tools& tools) const;
    // The directory /tmp leads to inside (isolated only).
    bool makeTmp(QString* error) const
    {
        return !config.isolated
               || scratch->makeDirectory(QLatin1String(BwrapCommand::scratchTmp), error);
    }

    SandboxConfig config;
    std::unique_ptr<ScratchSpace> scratch;
    std::unique_ptr<AgentProcess> agent;
    mutable std::mutex lock;
};

std::string Sandbox::Private::toHost(const QString& path) const
{
    QString mapped = path;
    if (!config.isolated) {
        // The longest matching prefix wins. With a bind of /box/data to /srv/d, "/box/data/in"
        // becomes "/srv/d/in", because 9 characters beat 4. "/boxes" is not inside "/box", since a
        // match needs the '/' after the prefix.
        QList<QPair<QString, QString>> places{{QStringLiteral("/box"), config.scratchDir}};
        for (const SandboxBind& bind : config.binds)
            places.append({bind.sandboxPath, bind.hostPath});
        int longest = -1;
        for (const auto& place : places) {
            const bool inside = path == place.first || path.startsWith(place.first + '/');
            if (inside && place.first.size() > longest) {
                longest = place.first.size();
                mapped = QDir::cleanPath(place.second) + path.mid(place.first.size());
            }
        }
    }
    return QFile::encodeName(mapped).toStdString();
}

RunRequest Sandbox::Private::request(const SandboxRun& run) const
{
    RunRequest request;
    for (const QString& argument : run.argv)
        request.argv.push_back(toHost(argument));
    const std::string box = QFile::encodeName(boxPath()).toStdString();
    // A base environment comes first; each of the run's entries then replaces a base entry with
    // the same key or is appended.
    request.environment = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + box, "LANG=C.UTF-8",
                           "TMPDIR=/tmp"};
    for (const QString& entry : run.environment)
        setEnvironment(&request.environment, entry.toStdString());
    request.workingDirectory = box;
    request.stdinPath = toHost(run.stdinPath);
    request.stdoutPath = toHost(run.stdoutPath);
    request.stderrPath = toHost(run.stderrPath);
    const SandboxLimits& limits = run.limits;
    // Negative time and process limits become -1; the other limits are copied as they are.
    request.timeLimitMs = limits.timeLimitMs < 0 ? -1 : limits.timeLimitMs;
    request.memoryLimitKB = qint64(limits.memoryLimitKB);
    request.outputLimitBytes = qint64(limits.outputLimitBytes);
    request.maxProcesses = limits.maxProcesses < 0 ? -1 : limits.maxProcesses;
    request.stackLimitBytes = qint64(limits.stackLimitBytes);
    request.maxOpenFiles = limits.maxOpenFiles;
    // The box counts as scratch space, and so does its tmp subdirectory when isolated, which is
    // where /tmp leads inside.
    request.scratchDirectories = {box};
    if (config.isolated)
        request.scratchDirectories.push_back(box + '/' + BwrapCommand::scratchTmp);
    return request;
}

AgentLaunch Sandbox::Private::launch(const Tools& tools) const
{
    AgentLaunch launch;
    if (config.isolated) {
        launch.argv = BwrapCommand::arguments(tools.bwrap, config, tools.runner, tools.agent);
        launch.dataFiles = BwrapCommand::dataFiles();
    } else {
        // In plain mode the agent starts directly, with the arguments "3", the runner's path and
        // "plain".
        launch.argv = {tools.agent, "3", tools.runner, "plain"};
        launch.workingDirectory = QFile::encodeName(boxPath()).toStdString();
    }
    // judged as root runs nothing as root.
    launch.dropPrivileges = geteuid() == 0;
    launch.userId = config.userId;
    launch.groupId = config.groupId;
    return launch;
}

Sandbox::Sandbox(SandboxConfig config)
    : d(new Private(std::move(config)))
{
}

Sandbox::~Sandbox()
{
    // The agent first: the scratch mount goes when nothing uses it any more.
    d->agent.reset();
    d->scratch.reset();
}

bool Sandbox::isolationAvailable(QString* why, const SandboxTools& tools)
{
    // The directory gets mode 711 and holds a box subdirectory: the owner has full rights, and
    // everyone else may only pass through.
    QTemporaryDir directory;
    // Reachable for the sandbox user, who may not be the owner.
    if (!directory.isValid()
        || !QFile::setPermissions(directory.path(), QFile::ReadOwner | QFile::WriteOwner
                                                        | QFile::ExeOwner | QFile::ExeGroup
                                                        | QFile::ExeOther)
        || !QDir(directory.path()).mkdir(QStringLiteral("box"))) {
        *why = QStringLiteral("cannot create a temporary directory to try a sandbox in");
        return false;
    }
    SandboxConfig config;
    config.scratchDir = directory.filePath(QStringLiteral("box"));
    // The trial sandbox gets a scratch limit of 1 MiB.
    config.scratchLimitBytes = 1 << 20;
    config.tools = tools;
    // The trial sandbox is destroyed on return, which stops its agent; the QTemporaryDir, declared
    // earlier, is removed after it.
    Sandbox sandbox(config);
    QString error;
    if (sandbox.open(&error))
        return true;
    *why = error;
    return false;
}

bool Sandbox::open(QString* error)
{
    // The lock is held for the whole of open, so no run can start on a half-built sandbox.
    std::lock_guard<std::mutex> locked(d->lock);
    if (d->agent) {
        *error = QStringLiteral("the sandbox is open already");
        return false;
    }
    // The first bind with a problem stops open. When every bind is fine, *error is left empty.
    for (const SandboxBind& bind : d->config.binds) {
        *error = BwrapCommand::bindProblem(bind);
        if (!error->isEmpty())
            return false;
    }
    Tools tools;
    if (!findTools(d->config.tools, d->config.isolated, &tools, error))
        return false;

    d->scratch.reset(new ScratchSpace(d->config.scratchDir, d->config.scratchLimitBytes,
                                      d->config.userId, d->config.groupId));
    std::unique_ptr<AgentProcess> agent(new AgentProcess);
    WireMessage probed;
    QString reason;
    // The steps run in order and each stops the chain: prepare the scratch space, make tmp, then
    // start the agent. Failures of the first two report through *error; a failed start reports
    // through reason.
    bool ok = d->scratch->prepare(geteuid() == 0, error) && d->makeTmp(error)
              && agent->start(d->launch(tools), readyTimeoutMs, &reason);
    // A run gets namespaces of its own inside the sandbox's; the kernel may
    // refuse them even where bubblewrap succeeded.
    if (ok && d->config.isolated) {
        // Any reply kind other than "probed" takes the reason from its "error" field; the comma
        // expression then makes ok false.
        ok = agent->request(WireMessage("probe"), {}, probeTimeoutMs, &probed, &reason)
             && (probed.kind() == "probed"
                 || (reason = QString::fromStdString(probed.value("error")), false));
    }
    if (!ok) {
        // When reason is empty, *error already holds the message of the scratch step that failed.
        if (!reason.isEmpty())
            *error = QStringLiteral("cannot set up the sandbox: %1").arg(reason);
        // The agent goes first, then the scratch space, the same order as in the destructor.
        agent.reset();
        d->scratch.reset();
        return false;
    }
    d->agent = std::move(agent);
    return true;
}

bool Sandbox::isOpen() const
{
    std::lock_guard<std::mutex> locked(d->lock);
    return d->agent && d->agent->isRunning();
}

SandboxResult Sandbox::run(const SandboxRun& run)
{
    // Handed over: closed once sent, or when this returns, whatever happens.
    OwnedFd givenInput(run.stdinFd);
    OwnedFd givenOutput(run.stdoutFd);
    std::lock_guard<std::mutex> locked(d->lock);
    AgentReport report;
    // Every failure goes through decide, so the caller always receives a Failed result with a
    // reason.
    if (!d->agent || !d->agent->isRunning()) {
        report.error = QStringLiteral("the sandbox is not open");
        return RunVerdict::decide(report);
    }
    RunRequest request = d->request(run);
    // A sealed copy is used only when isolated and not root, because then the sandbox runs as the
    // judge's own user.
    const bool sealedCopy = d->config.isolated && geteuid() != 0;
    const OwnedFd input(
        run.stdinFile.isEmpty() ? -1 : openInput(run.stdinFile, sealedCopy, &report.error));
    if (!run.stdinFile.isEmpty() && input.get() < 0)
        return RunVerdict::decide(report);
    // A test's input file wins over a given descriptor; the given one is then never sent and is
    // closed when run returns.
    request.stdinDescriptor = input.get() >= 0 ? input.get() : givenInput.get();
    request.stdoutDescriptor = givenOutput.get();
    request.ignoreBrokenPipe = run.ignoreBrokenPipe;
    std::unique_ptr<RunCgroup> cgroup;
    if (!d->config.runCgroupParent.isEmpty()) {
        cgroup = std::make_unique<RunCgroup>(d->config.runCgroupParent);
        // KB are converted to bytes: 262144 KB gives 268435456. A limit of 0 stays 0, which create
        // writes as no limit.
        if (!cgroup->create(run.limits.memoryLimitKB * 1024, run.limits.maxProcesses,
                            &report.error))
            return RunVerdict::decide(report);
        // The cgroup object lives until run returns, after its usage is read; its destructor then
        // kills any stragglers and removes the directory.
        request.cgroupDescriptor = cgroup->procsDescriptor();
    }

    const qint64 timeLimit = run.limits.timeLimitMs;
    // The timeout is 10 × limit + 10000 + 8000 ms, so a 2000 ms limit gives 38000 ms; it is capped
    // at INT_MAX. A negative limit passes -1.
    const int timeoutMs =
        timeLimit < 0 ? -1 : int(qMin<qint64>(10 * timeLimit + 10000 + replyMarginMs, INT_MAX));
    std::vector<int> descriptors;
    const WireMessage message = request.toMessage(&descriptors);
    if (!d->agent->send(message, descriptors, &report.error))
        return RunVerdict::decide(report);
    // The agent holds its copies: the pipes now end with the programs.
    givenInput.reset();
    givenOutput.reset();
    WireMessage reply;
    if (!d->agent->awaitReply(timeoutMs, &reply, &report.error))
        return RunVerdict::decide(report);
    // Any kind other than "done" takes the reply's "error" field, or a default text. delivered
    // stays false, so the result is Failed.
    if (reply.kind() != "done") {
        report.error = QString::fromStdString(reply.value("error", "the sandbox refused the run"));
        return RunVerdict::decide(report);
    }
    report.delivered = true;
    // A "done" reply can still carry an error, which decide turns into Failed.
    report.error = QString::fromStdString(reply.value("error"));
    // A reply without "runner", or with a non-number there, gives -1.
    report.runnerStatus = int(reply.number("runner", -1));
    report.stats = QByteArray::fromStdString(reply.value("stats"));
    report.messages = QByteArray::fromStdString(reply.value("messages"));
    // Only the exact value "1" counts as the output limit reached.
    report.outputLimitReached = reply.value("outputLimit") == "1";
    // The usage is read after the reply, while the cgroup still exists.
    if (cgroup) {
        const RunCgroups::Usage usage = cgroup->usage();
        report.cgroupPeakKnown = usage.peakKnown;
        report.cgroupPeakBytes = usage.peakBytes;
        report.cgroupOutOfMemory = usage.outOfMemory;
    }
    return RunVerdict::decide(report);
}

bool Sandbox::clearScratch(QString* error)
{
    std::lock_guard<std::mutex> locked(d->lock);
    if (!d->scratch) {
        *error = QStringLiteral("the sandbox is not open");
        return false;
    }
    // Clearing removes tmp along with everything else, so it is made again.
    return d->scratch->clear(error) && d->makeTmp(error);
}

QByteArray Sandbox::readScratchFile(const QString& name, qint64 maxBytes, bool* ok,
                                    bool* complete) const
{
    *ok = false;
    // *ok stays false when the sandbox is not open. This call takes no lock.
    return d->scratch ? d->scratch->read(name, maxBytes, ok, complete) : QByteArray();
}

bool Sandbox::writeScratchFile(const QString& name, const QByteArray& data, bool executable,
                               QString* error)
{
    if (d->scratch)
        return d->scratch->write(name, data, executable, error);
    *error = QStringLiteral("the sandbox is not open");
    return false;
}

bool Sandbox::makeScratchDir(const QString& name, QString* error)
{
    if (d->scratch)
        return d->scratch->makeDirectory(name, error);
    *error = QStringLiteral("the sandbox is not open");
    return false;
}

bool Sandbox::exportScratchFile(const QString& name, const QString& hostPath, qint64 maxBytes,
                                QString* error) const
{
    if (d->scratch)
        return d->scratch->exportFile(name, hostPath, maxBytes, error);
    *error = QStringLiteral("the sandbox is not open");
    return false;
}

bool Sandbox::exportScratchTree(const QString& name, const QString& hostPath, qint64 maxBytes,
                                QString* error) const
{
    if (d->scratch)
        return d->scratch->exportTree(name, hostPath, maxBytes, error);
    *error = QStringLiteral("the sandbox is not open");
    return false;
}

bool Sandbox::holdsScratchEntry(const QString& name) const
{
    return d->scratch && d->scratch->holds(name);
}

bool Sandbox::removeScratchFile(const QString& name, QString* error)
{
    if (d->scratch)
        return d->scratch->remove(name, error);
    *error = QStringLiteral("the sandbox is not open");
    return false;
}

const SandboxConfig& Sandbox::config() const
{
    return d->config;
}
