/*
 * Finds and manages cgroup v2 directories for runs. detect reads /proc/self/cgroup and the mount
 * table to locate the judge's own cgroup, and checks its controllers and write access without
 * changing anything. prepare, called only after detect succeeded, moves the judge's processes into
 * a judge child and enables memory and pids for the children. Each RunCgroup names a run-<pid>-<n>
 * directory under that parent; create makes it, writes the limits and opens cgroup.procs, and the
 * destructor kills what is left and removes the directory. readUsage reads a run's memory.peak and
 * memory.events.
 */
#include "runcgroups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The counter is atomic so that runs created on different threads still get distinct names.
std::atomic<quint64> RunCgroup::s_counter{0};

namespace {

// Removing a run's cgroup waits this long for its last processes to go.
constexpr int removeAttempts = 100;
// 100 attempts with a 10 ms pause between them allow about one second of waiting, plus the time
// the removals themselves take.
constexpr int removePauseMs = 10;

// Reads at most 1 MiB. *ok tells whether the file opened, so an existing empty file can be told
// apart from a missing one.
QByteArray readSmall(const QString& path, bool* ok = nullptr)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? file.read(1 << 20) : QByteArray();
}

// Writes one value into a cgroup file, as the kernel wants it: one write.
bool writeValue(const QString& path, const QByteArray& value, QString* error = nullptr)
{
    // Uses a raw open and a single write() so the value reaches the kernel in one call. errno is
    // saved before close(), which may change it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::write(fd, value.constData(), size_t(value.size())) == value.size();
    const int saved = errno;
    if (fd >= 0)
        ::close(fd);
    if (!ok && error)
        *error = QStringLiteral("cannot write %1 into %2: %3")
                     .arg(QString::fromLatin1(value.trimmed()), path,
                          QString::fromLocal8Bit(std::strerror(saved)));
    return ok;
}

// access() checks against the process's real user and group IDs.
bool writable(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// Unescapes the \ooo of mountinfo paths.
QString mountPath(const QByteArray& field)
{
    // mountinfo writes space, tab, newline and backslash as a backslash and three octal digits;
    // for example "\040" becomes a space.
    QByteArray bytes;
    for (int i = 0; i < field.size(); ++i) {
        bool ok = false;
        // A backslash that is not followed by a parsable three-digit octal number is copied
        // unchanged.
        const int value =
            i + 3 < field.size() && field.at(i) == '\\' ? field.mid(i + 1, 3).toInt(&ok, 8) : 0;
        if (ok) {
            bytes.append(char(value));
            i += 3;
        } else {
            bytes.append(field.at(i));
        }
    }
    return QFile::decodeName(bytes);
}

RunCgroups::Detection unavailable(const QString& reason)
{
    RunCgroups::Detection detection;
    detection.reason = reason;
    return detection;
}

} // namespace

namespace RunCgroups {

// The unified hierarchy's line has ID 0 and an empty controller list, hence the "0::" prefix:
// "0::/a/b" gives "/a/b".
QString unifiedPath(const QByteArray& procCgroup)
{
    for (const QByteArray& line : procCgroup.split('\n')) {
        if (line.startsWith("0::"))
            return QString::fromUtf8(line.mid(3)).trimmed();
    }
    return QString();
}

QString unifiedMount(const QByteArray& mountInfo)
{
    for (const QByteArray& line : mountInfo.split('\n')) {
        // The separator must be at index 5 or later, which makes field 3 (the root inside the file
        // system) and field 4 (the mount point) exist. The field after "-" is the file system
        // type.
        const QList<QByteArray> fields = line.split(' ');
        const int separator = fields.indexOf("-");
        if (separator < 5 || separator + 1 >= fields.size()
            || fields.at(separator + 1) != "cgroup2")
            continue;
        // A cgroup2 mount of a part of the hierarchy (inside a container)
        // does not show the judge's own cgroup at its path.
        if (fields.at(3) != "/")
            continue;
        return mountPath(fields.at(4));
    }
    return QString();
}

bool namesMemoryAndPids(const QByteArray& controllers)
{
    // simplified() collapses runs of whitespace and drops the trailing newline, so "memory
    // pids\n" splits into exactly ["memory", "pids"]. An empty text gives [""], which names
    // neither controller.
    const QList<QByteArray> names = controllers.simplified().split(' ');
    return names.contains("memory") && names.contains("pids");
}

quint64 oomKills(const QByteArray& memoryEvents)
{
    // Lines have the form "oom_kill 2"; a text without such a line counts as 0 kills.
    for (const QByteArray& line : memoryEvents.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 2 && fields.at(0) == "oom_kill")
            return fields.at(1).toULongLong();
    }
    return 0;
}

bool parsePeak(const QByteArray& text, quint64* bytes)
{
    bool ok = false;
    // trimmed() drops the trailing newline. A text that is not a number, such as an empty one,
    // leaves *bytes unchanged and returns false.
    const quint64 value = text.trimmed().toULongLong(&ok);
    if (ok)
        *bytes = value;
    return ok;
}

Detection detect(const QString& procSelf)
{
    // The checks run in a fixed order and return the reason of the first one that fails.
    const QString path = unifiedPath(readSmall(procSelf + QStringLiteral("/cgroup")));
    if (path.isEmpty())
        return unavailable(QStringLiteral("the process is in no cgroup v2 hierarchy"));
    const QString mount = unifiedMount(readSmall(procSelf + QStringLiteral("/mountinfo")));
    if (mount.isEmpty())
        return unavailable(QStringLiteral("no cgroup2 file system is mounted"));
    // The root cgroup is refused even when it is writable.
    if (path == QLatin1String("/"))
        return unavailable(QStringLiteral("the judge runs in the root cgroup of %1, which is the "
                                          "machine's, not one delegated to it")
                               .arg(mount));
    // Example: mount "/sys/fs/cgroup" and path "/a/b" give "/sys/fs/cgroup/a/b".
    const QString directory = QDir::cleanPath(mount + path);
    bool ok = false;
    const QByteArray controllers =
        readSmall(directory + QStringLiteral("/cgroup.controllers"), &ok);
    if (!ok || !namesMemoryAndPids(controllers))
        return unavailable(QStringLiteral("the memory and pids controllers are not delegated to "
                                          "the judge's cgroup %1")
                               .arg(directory));
    // The empty name tests the directory itself, where create later makes the run directories.
    for (const QString& name :
         {QString(), QStringLiteral("/cgroup.procs"), QStringLiteral("/cgroup.subtree_control")}) {
        if (!writable(directory + name))
            return unavailable(
                QStringLiteral("the judge may not change its cgroup %1").arg(directory));
    }
    Detection detection;
    detection.available = true;
    detection.directory = directory;
    return detection;
}

Usage readUsage(const QString& directory)
{
    Usage usage;
    bool ok = false;
    const QByteArray peak = readSmall(directory + QStringLiteral("/memory.peak"), &ok);
    // peakKnown is false both when memory.peak cannot be opened and when its text is not a number.
    usage.peakKnown = ok && parsePeak(peak, &usage.peakBytes);
    // A missing memory.events reads as empty, which means 0 kills and so no out-of-memory.
    usage.outOfMemory = oomKills(readSmall(directory + QStringLiteral("/memory.events"))) > 0;
    return usage;
}

bool prepare(const QString& directory, QString* error)
{
    const QString subtree = directory + QStringLiteral("/cgroup.subtree_control");
    // Once both controllers are enabled, a second call returns here without moving anything.
    if (namesMemoryAndPids(readSmall(subtree)))
        return true;
    const QString own = directory + QStringLiteral("/judge");
    // mkpath also succeeds when G/judge already exists.
    if (!QDir().mkpath(own)) {
        *error = QStringLiteral("cannot create %1").arg(own);
        return false;
    }
    // Every process of G moves to G/judge (one that has just ended is gone).
    for (const QByteArray& pid :
         readSmall(directory + QStringLiteral("/cgroup.procs")).split('\n')) {
        if (!pid.trimmed().isEmpty())
            writeValue(own + QStringLiteral("/cgroup.procs"), pid.trimmed());
    }
    // Under the cgroup v2 rule against processes in inner cgroups, this write succeeds only once G
    // itself holds no process, so the moves above must come first.
    return writeValue(subtree, "+memory +pids", error);
}

} // namespace RunCgroups

// The pid keeps apart judges that share a parent, and the counter keeps apart runs of one process.
// The first increment gives 1, so pid 4321's third run is run-4321-3.
RunCgroup::RunCgroup(const QString& parent)
    : m_directory(QStringLiteral("%1/run-%2-%3").arg(parent).arg(getpid()).arg(++s_counter))
{
}

RunCgroup::~RunCgroup()
{
    // The descriptor is closed even when create failed partway.
    if (m_procs >= 0)
        ::close(m_procs);
    // m_created is false when mkdir failed or create was never called; then there is no directory
    // of this object's to remove. The write to cgroup.kill below is not checked.
    if (!m_created)
        return;
    // progrun has ended every process of the run; a straggler is killed.
    writeValue(m_directory + QStringLiteral("/cgroup.kill"), "1");
    const QByteArray path = QFile::encodeName(m_directory);
    // rmdir fails while processes remain, so it is retried. ENOENT counts as already removed.
    for (int attempt = 0; attempt < removeAttempts; ++attempt) {
        if (::rmdir(path.constData()) == 0 || errno == ENOENT)
            return;
        // A plain directory (the tests' stand-in for a cgroup) holds files.
        if (errno == ENOTEMPTY && QDir(m_directory).removeRecursively())
            return;
        QThread::msleep(removePauseMs);
    }
    qWarning("cannot remove the run's cgroup %s", qPrintable(m_directory));
}

bool RunCgroup::create(quint64 memoryLimitBytes, int maxProcesses, QString* error)
{
    if (::mkdir(QFile::encodeName(m_directory).constData(), 0755) != 0) {
        *error = QStringLiteral("cannot create the run's cgroup %1: %2")
                     .arg(m_directory, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_created = true;
    // A limit of 0 writes "max"; 256 MiB writes "268435456".
    const QByteArray memory = memoryLimitBytes > 0 ? QByteArray::number(memoryLimitBytes) : "max";
    // Only a negative count means no limit. A count of 0 is written as "0".
    const QByteArray processes = maxProcesses >= 0 ? QByteArray::number(maxProcesses) : "max";
    // m_created is already set, so after any failure from here on the destructor still removes the
    // directory.
    if (!writeValue(m_directory + QStringLiteral("/memory.max"), memory, error)
        || !writeValue(m_directory + QStringLiteral("/pids.max"), processes, error))
        return false;
    // No swap: a run's memory is what it holds. A kernel without swap
    // accounting has no such file, and then no swap for the run either.
    writeValue(m_directory + QStringLiteral("/memory.swap.max"), "0");
    // This descriptor is later handed with the request to the program, which joins the cgroup by
    // writing to it. O_CLOEXEC keeps it out of anything the judge execs itself.
    m_procs = ::open(QFile::encodeName(m_directory + QStringLiteral("/cgroup.procs")).constData(),
                     O_WRONLY | O_CLOEXEC);
    if (m_procs < 0) {
        *error = QStringLiteral("cannot open %1/cgroup.procs: %2")
                     .arg(m_directory, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}
