// Per-run cgroups: the reading of the kernel's files, and whether the judge
// may use a cgroup at all, on fixture folders that stand for /proc/self and
// a cgroup2 mount. Nothing here creates, moves or changes a real cgroup.

#include "runcgroups.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <linux/magic.h>
#include <sys/statfs.h>

namespace {

// Makes the parent folders first, because the fixture paths such as proc/cgroup point into folders
// that do not exist yet. The result is true only when the open succeeded and every byte was
// written, so a QVERIFY around it also catches a short write.
bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A file that cannot be opened gives an empty array, so a missing file and an empty file look the
// same to the comparisons that use this.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A mountinfo line for a file system at the mount point.
QByteArray mountLine(const QString& point, const char* type, const char* root = "/")
{
    // Builds one mountinfo line in the kernel's layout: ids, device, the root inside the file
    // system, the mount point, options, one optional field, the "-" separator, then type and
    // source. The point passes through encodeName only, so a blank in it must already be written
    // as \040 by the caller, as parsing() does. Example: mountLine("/x", "cgroup2") gives "31 24
    // 0:26 / /x rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 none rw".
    return "31 24 0:26 " + QByteArray(root) + ' ' + QFile::encodeName(point)
           + " rw,nosuid,nodev,noexec,relatime shared:9 - " + type + " none rw\n";
}

} // namespace

// Every slot works on short texts or on fixture folders in a QTemporaryDir. Only the last one
// looks at the machine, and even then only through statfs and detect().
class tst_RunCgroups : public QObject
{
    Q_OBJECT

private slots:
    void parsing();
    void detection_data();
    void detection();
    void usageFromTheKernelFiles();
    void preparation();
    void runCgroupThatCannotBeMadeLeavesNothing();
    void notAvailableOnAVersionOneMachine();
};

void tst_RunCgroups::parsing()
{
    // The "0::" line is the cgroup v2 entry. The path after its second colon is expected back, and
    // the version 1 line before it, which names a controller, is passed over.
    QCOMPARE(RunCgroups::unifiedPath("12:memory:/a\n0::/system.slice/judged.service\n"),
             QStringLiteral("/system.slice/judged.service"));
    // With only version 1 lines there is no unified path, and the result is an empty QString
    // rather than an error.
    QCOMPARE(RunCgroups::unifiedPath("4:memory:/process_api/x\n1:cpu:/\n"), QString());
    // The first cgroup2 mount that shows the whole hierarchy, its blanks
    // unescaped; a part of the hierarchy (a container's view) is skipped.
    const QByteArray mounts = mountLine("/sys/fs/cgroup/memory", "cgroup")
                              + mountLine("/part", "cgroup2", "/some/where")
                              + mountLine("/sys/fs/cgroup/with\\040blank", "cgroup2");
    // Of the three lines, the first has type "cgroup" and the second is cgroup2 with root
    // "/some/where". Only the third, whose root is "/", qualifies, and its \040 comes back as a
    // blank.
    QCOMPARE(RunCgroups::unifiedMount(mounts), QStringLiteral("/sys/fs/cgroup/with blank"));
    QCOMPARE(RunCgroups::unifiedMount(mountLine("/sys/fs/cgroup/cpu", "cgroup")), QString());

    QVERIFY(RunCgroups::namesMemoryAndPids("cpuset cpu io memory hugetlb pids rdma misc\n"));
    QVERIFY(!RunCgroups::namesMemoryAndPids("hugetlb\n"));
    QVERIFY(!RunCgroups::namesMemoryAndPids("memory\n"));
    // Both names must appear as whole words. "memoryx pidsy" holds both as prefixes and is still
    // refused, just as each name alone is.
    QVERIFY(!RunCgroups::namesMemoryAndPids("memoryx pidsy\n"));

    // Only the oom_kill count is taken. Here oom is 2 and oom_kill is 1, and the result is 1.
    QCOMPARE(RunCgroups::oomKills("low 0\nhigh 0\nmax 12\noom 2\noom_kill 1\noom_group_kill 0\n"),
             quint64(1));
    QCOMPARE(RunCgroups::oomKills("low 0\nhigh 0\nmax 3\noom 0\noom_kill 0\n"), quint64(0));
    quint64 peak = 0;
    QVERIFY(RunCgroups::parsePeak("134213632\n", &peak));
    QCOMPARE(peak, quint64(134213632));
    // A word instead of a number makes parsePeak return false.
    QVERIFY(!RunCgroups::parsePeak("max\n", &peak));
}

// Each row is one fixture: the text of proc/cgroup, whether mountinfo lists a cgroup2 mount, the
// controllers written to both the mount's root and the judge's cgroup, and the expected outcome.
// The reason column holds a part of the message, and "" demands no message at all.
void tst_RunCgroups::detection_data()
{
    QTest::addColumn<QByteArray>("cgroup");
    QTest::addColumn<bool>("mounted");
    QTest::addColumn<QByteArray>("controllers");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("reason");

    QTest::newRow("delegated service") << QByteArray("0::/judged.service\n") << true
                                       << QByteArray("cpu io memory pids\n") << true << "";
    QTest::newRow("version 1 layout only")
        << QByteArray("4:memory:/process_api/c7\n1:cpu:/\n") << true << QByteArray("memory pids\n")
        << false << "no cgroup v2";
    QTest::newRow("no cgroup2 mounted") << QByteArray("0::/judged.service\n") << false
                                        << QByteArray("memory pids\n") << false << "no cgroup2";
    // "0::/" puts the judge in the root cgroup, and the row expects that to be refused.
    QTest::newRow("the root cgroup is the machine's")
        << QByteArray("0::/\n") << true << QByteArray("memory pids\n") << false << "root cgroup";
    // hugetlb alone names neither memory nor pids.
    QTest::newRow("controllers kept by the machine")
        << QByteArray("0::/judged.service\n") << true << QByteArray("hugetlb\n") << false
        << "not delegated";
}

void tst_RunCgroups::detection()
{
    QFETCH(QByteArray, cgroup);
    QFETCH(bool, mounted);
    QFETCH(QByteArray, controllers);
    QFETCH(bool, available);
    QFETCH(QString, reason);

    QTemporaryDir fixture;
    const QString proc = fixture.filePath(QStringLiteral("proc"));
    const QString mount = fixture.filePath(QStringLiteral("unified"));
    // The row's cgroup path "/judged.service" is appended to the fixture mount, so a detection
    // that succeeds must resolve the judge's cgroup to this folder.
    const QString own = mount + QStringLiteral("/judged.service");
    QVERIFY(writeFile(proc + "/cgroup", cgroup));
    // A proc mount is always listed. The cgroup2 line is added only for rows with mounted set, and
    // it points at the fixture folder instead of /sys/fs/cgroup.
    QVERIFY(writeFile(proc + "/mountinfo", mountLine(fixture.filePath("proc"), "proc")
                                               + (mounted ? mountLine(mount, "cgroup2") : "")));
    // The root and the judge's cgroup get the same three files, so each row fails only through the
    // one property it changes.
    for (const QString& dir : {mount, own}) {
        QVERIFY(writeFile(dir + "/cgroup.controllers", controllers));
        QVERIFY(writeFile(dir + "/cgroup.procs", "4242\n"));
        QVERIFY(writeFile(dir + "/cgroup.subtree_control", ""));
    }

    // detect() is given the folder that stands for /proc/self, so the real one is never read.
    const RunCgroups::Detection detection = RunCgroups::detect(proc);
    QVERIFY2(detection.available == available, qPrintable(detection.reason));
    // The directory is the judge's own cgroup when it is available, and empty otherwise.
    QCOMPARE(detection.directory, available ? own : QString());
    QVERIFY2(reason.isEmpty() ? detection.reason.isEmpty() : detection.reason.contains(reason),
             qPrintable(detection.reason));
}

void tst_RunCgroups::usageFromTheKernelFiles()
{
    QTemporaryDir run;
    QVERIFY(writeFile(run.filePath("memory.peak"), "209715200\n"));
    QVERIFY(writeFile(run.filePath("memory.events"),
                      "low 0\nhigh 0\nmax 41\noom 1\noom_kill 1\noom_group_kill 0\n"));
    // The peak comes from memory.peak, and outOfMemory from the oom_kill count of 1 in
    // memory.events.
    RunCgroups::Usage usage = RunCgroups::readUsage(run.path());
    QVERIFY(usage.peakKnown);
    QCOMPARE(usage.peakBytes, quint64(209715200));
    QVERIFY(usage.outOfMemory);

    // A kernel before 5.19 has no memory.peak: the peak is not known.
    QVERIFY(QFile::remove(run.filePath("memory.peak")));
    // With memory.peak gone and oom_kill at 0, neither the peak nor an out-of-memory kill may be
    // reported.
    QVERIFY(writeFile(run.filePath("memory.events"), "low 0\nhigh 0\nmax 0\noom 0\noom_kill 0\n"));
    usage = RunCgroups::readUsage(run.path());
    QVERIFY(!usage.peakKnown);
    QVERIFY(!usage.outOfMemory);
}

void tst_RunCgroups::preparation()
{
    // The judge's processes move into G/judge, and G passes the controllers on.
    QTemporaryDir own;
    QVERIFY(writeFile(own.filePath("cgroup.procs"), "4242\n4243\n"));
    QVERIFY(writeFile(own.filePath("cgroup.subtree_control"), ""));
    QString error;
    QVERIFY2(RunCgroups::prepare(own.path(), &error), qPrintable(error));
    QVERIFY(QFileInfo(own.filePath("judge")).isDir());
    // The control file gets "+memory +pids" without a newline. On the second call the file already
    // lists "memory pids", so prepare must read it first and leave it unchanged.
    QCOMPARE(readFile(own.filePath("cgroup.subtree_control")), QByteArray("+memory +pids"));
    // Ready already: nothing more to do.
    QVERIFY(writeFile(own.filePath("cgroup.subtree_control"), "memory pids\n"));
    QVERIFY(RunCgroups::prepare(own.path(), &error));
    QCOMPARE(readFile(own.filePath("cgroup.subtree_control")), QByteArray("memory pids\n"));
}

void tst_RunCgroups::runCgroupThatCannotBeMadeLeavesNothing()
{
    // A plain folder has none of a cgroup's files: the run's cgroup cannot
    // take its limits, says why, and is gone with the object.
    QTemporaryDir parent;
    QString directory;
    {
        RunCgroup cgroup(parent.path());
        directory = cgroup.directory();
        QString error;
        // The plain folder has no memory.max, so create fails on that file. The error names the
        // file, and no descriptor of cgroup.procs is left open (-1).
        QVERIFY(!cgroup.create(64 << 20, 64, &error));
        QVERIFY2(error.contains("memory.max"), qPrintable(error));
        QCOMPARE(cgroup.procsDescriptor(), -1);
    }
    // The run's folder is named run-… under the parent, and it is removed when the object goes out
    // of scope.
    QVERIFY(directory.startsWith(parent.path() + "/run-"));
    QVERIFY(!QFileInfo::exists(directory));
}

void tst_RunCgroups::notAvailableOnAVersionOneMachine()
{
    struct statfs fileSystem
    {};
    // The check runs only where /sys/fs/cgroup exists and is not cgroup2, meaning a version 1
    // layout.
    if (statfs("/sys/fs/cgroup", &fileSystem) != 0 || fileSystem.f_type == CGROUP2_SUPER_MAGIC)
        QSKIP("/sys/fs/cgroup is the unified hierarchy here; whether it is delegated depends on "
              "how the tests are started");
    // The version 1 layout belongs to the machine: never the judge's.
    const RunCgroups::Detection detection = RunCgroups::detect();
    // detect() without an argument reads the real /proc/self.
    QVERIFY(!detection.available);
    QVERIFY(!detection.reason.isEmpty());
}

QTEST_GUILESS_MAIN(tst_RunCgroups)
#include "tst_runcgroups.moc"
