#ifndef JUDGED_SANDBOX_RUNCGROUPS_H
#define JUDGED_SANDBOX_RUNCGROUPS_H

// A cgroup (version 2) for every run, where the machine hands the memory
// and pids controllers to the judge: the kernel then holds a run's memory
// (memory.max, no swap) and processes (pids.max) for the whole process tree
// and reports its peak (memory.peak) and whether it ran out (memory.events).
//
// Only a cgroup the judge was given is ever touched: its own cgroup in the
// unified hierarchy, not the root, with both controllers available and
// writable by the judge, as systemd gives a service with Delegate=yes. On a
// machine without such a cgroup (the version 1 layout, controllers kept by
// the machine's supervisor) nothing is created, moved or changed, and the
// runs are measured by progrun alone: the process tree read from /proc.
//
// Layout, under the judge's own cgroup G:
//   G/judge            the judge's own processes (a cgroup that passes
//                      controllers to its children may hold no process)
//   G/run-<pid>-<n>    one run: the program and what it starts, nothing of
//                      the judge; progrun's child joins it through a
//                      cgroup.procs descriptor the judge opened, so the
//                      kernel checks the judge's rights, not the sandbox's.

#include <QByteArray>
#include <QString>

#include <atomic>

namespace RunCgroups {

struct Detection
{
    bool available = false;
    // The judge's own cgroup directory (G), when available.
    QString directory;
    // Why not, in one line.
    QString reason;
};

// Reads the process's cgroup and mount table and the cgroup's files;
// changes nothing. procSelf is "/proc/self" but for the tests.
Detection detect(const QString& procSelf = QStringLiteral("/proc/self"));

// Makes G ready for runs: the judge's processes move into G/judge and the
// memory and pids controllers are passed to G's children. Once per process,
// only after detect() found G available.
bool prepare(const QString& directory, QString* error);

// The path of the "0::" line of /proc/<pid>/cgroup: the process's cgroup in
// the unified hierarchy; empty when there is none.
QString unifiedPath(const QByteArray& procCgroup);
// The mount point of the first cgroup2 file system in a mountinfo text.
QString unifiedMount(const QByteArray& mountInfo);
// Whether a cgroup.controllers (or cgroup.subtree_control) text names both
// the memory and the pids controller.
bool namesMemoryAndPids(const QByteArray& controllers);
// The "oom_kill" count of a memory.events text.
quint64 oomKills(const QByteArray& memoryEvents);
// A memory.peak text: one number of bytes.
bool parsePeak(const QByteArray& text, quint64* bytes);

// What the kernel says about a run's cgroup.
struct Usage
{
    bool peakKnown = false; // memory.peak exists (Linux 5.19 and later)
    quint64 peakBytes = 0;
    bool outOfMemory = false; // the kernel killed a process at memory.max
};
Usage readUsage(const QString& directory);

} // namespace RunCgroups

// The cgroup of one run, made by create() and removed with the object.
class RunCgroup
{
public:
    explicit RunCgroup(const QString& parent);
    ~RunCgroup();
    RunCgroup(const RunCgroup&) = delete;
    RunCgroup& operator=(const RunCgroup&) = delete;

    // memoryLimitBytes 0 and maxProcesses < 0: no such limit.
    bool create(quint64 memoryLimitBytes, int maxProcesses, QString* error);
    // The open cgroup.procs for the program to join; -1 before create().
    int procsDescriptor() const { return m_procs; }

    RunCgroups::Usage usage() const { return RunCgroups::readUsage(m_directory); }

    const QString& directory() const { return m_directory; }

private:
    QString m_directory;
    int m_procs = -1;
    bool m_created = false;
    static std::atomic<quint64> s_counter;
};

#endif // JUDGED_SANDBOX_RUNCGROUPS_H
