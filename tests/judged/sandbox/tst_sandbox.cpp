// The sandbox with real bubblewrap and real processes: hostile programs, one
// per row, each with its outcome and a host that is left unaffected; normal
// C, Python and compiler runs; the limits, the scratch directory, the
// development mode and the end of the sandbox when the judge dies.
//
// The suite runs as the judge runs: as root in the normal build (the
// sandbox drops to uid 65534), and once more as uid 65534 itself
// (tst_sandbox_unprivileged), where the sandbox keeps the judge's own uid.

#include "sandbox.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Registering the enum lets the status be a QFETCH column.
Q_DECLARE_METATYPE(SandboxResult::Status)

namespace {

// The type is quint64, so products such as 8 * MiB or 48 * MiB compare with the 64-bit byte counts
// without overflow.
const quint64 MiB = 1024 * 1024;

bool isRoot()
{
    return geteuid() == 0;
}

// The host uid and gid of everything in the sandbox.
uid_t sandboxUid()
{
    // As root the sandbox drops to 65534, and otherwise it keeps the judge's uid. The owner
    // expected for files and processes therefore depends on how the suite is started.
    return isRoot() ? 65534 : getuid();
}

QString helper(const QString& name)
{
    // This is the path inside the sandbox, where configFor binds m_helpers to /helpers.
    return QStringLiteral("/helpers/") + name;
}

// Host processes whose command line holds the marker.
QList<int> processesWith(const QByteArray& marker)
{
    // /proc/N/cmdline holds the arguments separated by NULs, so a marker that itself contains a
    // NUL can match two neighbouring arguments. Non-numeric entries and processes that vanish or
    // cannot be opened are skipped, and so is the test itself.
    QList<int> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool isNumber = false;
        const int pid = entry.toInt(&isNumber);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (isNumber && pid != getpid() && cmdline.open(QIODevice::ReadOnly)
            && cmdline.readAll().contains(marker))
            found.append(pid);
    }
    return found;
}

// Waits for a condition, looking every 10 ms, at most timeoutMs.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    // The condition is checked before the clock, so one already true returns at once. A false one
    // is given up only after more than timeoutMs, plus at most one 10 ms sleep and one more check.
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A failed open returns "<unreadable>" instead of an empty array, so a secret that disappeared
    // never compares equal to an expected empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // Unlike the cgroup test's helper, this one makes no parent folders, so the folder must exist
    // already.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The bytes in the files of a directory tree, links not followed.
quint64 bytesBelow(const QString& directory)
{
    // Sizes are apparent sizes. Hidden and system entries count, a FIFO adds its size of 0, and
    // links are neither counted nor followed.
    quint64 total = 0;
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += quint64(it.fileInfo().size());
    }
    return total;
}

// All processes below the given one.
QList<int> descendantsOf(int ancestor)
{
    QMap<int, int> parents;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(entry));
        // The process name may hold ") ", so the split starts after the last one, where the state
        // comes first and the parent pid second. Example: "42 (a) b) S 7 …" gives "S 7 …", and
        // field 1 is "7". An unreadable file gives "<unreadable>", which has no ')': mid(1) then
        // leaves a single field, and the entry is skipped.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (entry.toInt() > 0 && fields.size() > 1)
            parents.insert(entry.toInt(), fields.at(1).toInt());
    }
    QList<int> found{ancestor};
    // found grows while the loop runs, so each newly found pid has its own children searched
    // later, breadth first. The ancestor itself is dropped at the end.
    for (int i = 0; i < found.size(); ++i) {
        for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
            if (it.value() == found.at(i))
                found.append(it.key());
        }
    }
    return found.mid(1);
}

// The Uid: and Gid: lines of a host process: real, effective, saved, fs.
QStringList idsOf(int pid)
{
    // A status line reads "Uid:\treal\teffective\tsaved\tfs". For a readable process this yields
    // eight strings, the four uids and then the four gids, which is what the check of the process
    // ids compares.
    QStringList ids;
    const QList<QByteArray> lines =
        readFile(QStringLiteral("/proc/%1/status").arg(pid)).split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("Uid:") || line.startsWith("Gid:"))
            ids += QString::fromLatin1(line.mid(4)).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    }
    return ids;
}

} // namespace

// initTestCase builds what all tests share: the helpers copy, the secrets, the listener and the
// canary. init gives every test function, and every data row, a fresh sandbox on a new scratch
// folder. cleanup destroys that sandbox and checks that no process with the test's marker is left.
class tst_Sandbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void hostile_data();
    void hostile();
    void scratchSpaceIsCappedAsAWhole_data();
    void scratchSpaceIsCappedAsAWhole();

    void cProgram();
    void pythonProgram();
    void compileAndRun_data();
    void compileAndRun();
    void hostileIncludeDoesNotLeak();
    void environmentIsClean();
    void unsendableRunLeavesTheSandboxWorking();
    void sandboxIsUnprivilegedOnTheHost();
    void timeAndMemoryComeFromTheRunner();
    void inputIsHandedOverAlone();
    void pipesConnectTheProgram();
    void outcomes_data();
    void outcomes();
    void processCap_data();
    void processCap();
    void sandboxesSideBySideHaveTheirOwnCaps();
    void outputCap_data();
    void outputCap();
    void trapsInTheScratchDirectory();
    void scratchFiles();
    void refusals_data();
    void refusals();
    void isolationCheckNamesWhatIsMissing();
    void developmentMode();
    void judgeDeathEndsTheSandbox();

private:
    SandboxConfig configFor(const QString& scratch) const;
    QString newScratch();
    SandboxRun runOf(const QString& program, const QStringList& arguments = QStringList()) const;
    QString describe(const SandboxResult& result) const;
    void checkHostUnaffected(const QByteArray& marker);
    void checkSandboxStillWorks();

    // This folder holds the helpers copy, the secrets, every scratch folder and the exported
    // files, and it is removed when the test object ends.
    QTemporaryDir m_base;
    // Copies of the helper programs, where the sandbox user reaches them
    // wherever the build is.
    QString m_helpers;
    // This is the host folder the sandbox must never reach. m_secretContents remembers each file's
    // content so that it can be checked unchanged after every hostile row.
    QString m_secrets;
    // Any connection that arrives here means a program reached the host's network.
    QTcpServer m_listener;
    // The canary's pid, or -1 until initTestCase has forked it.
    pid_t m_canary = -1;
    QByteArray m_canaryMarker;
    QMap<QString, QByteArray> m_secretContents;
    // Numbers the scratch folders, so each one is new and empty; open() refuses a scratch folder
    // that is not empty.
    int m_scratchCount = 0;
    QString m_scratch;
    std::unique_ptr<Sandbox> m_sandbox;
    // This is argv[1] of every run. It is unique per test, so processesWith finds exactly that
    // run's leftovers.
    QByteArray m_marker;
};

SandboxConfig tst_Sandbox::configFor(const QString& scratch) const
{
    SandboxConfig config;
    config.scratchDir = scratch;
    // 64 MiB for the whole scratch space, which scratchSpaceIsCappedAsAWhole lowers to 16 MiB.
    config.scratchLimitBytes = 64 * MiB;
    config.binds.append({m_helpers, QStringLiteral("/helpers"), false});
    config.tools.runnerPath = QStringLiteral(RUNNER_PATH);
    config.tools.agentPath = QStringLiteral(AGENT_PATH);
    return config;
}

QString tst_Sandbox::newScratch()
{
    const QString scratch = m_base.filePath(QStringLiteral("scratch%1").arg(++m_scratchCount));
    // Gives an empty string when mkdir fails, including when the folder already exists. Callers
    // check for that.
    return QDir().mkdir(scratch) ? scratch : QString();
}

SandboxRun tst_Sandbox::runOf(const QString& program, const QStringList& arguments) const
{
    SandboxRun run;
    // The marker sits in argv[1], which is why every helper reads its own arguments from argv[2]
    // on. Output and errors are files in /box, which is the scratch folder as the program sees it.
    run.argv = QStringList{helper(program), QString::fromLatin1(m_marker)} + arguments;
    run.stdoutPath = QStringLiteral("/box/output");
    run.stderrPath = QStringLiteral("/box/errors");
    return run;
}

QString tst_Sandbox::describe(const SandboxResult& result) const
{
    bool ok = false;
    // At most 4096 bytes of each file are read, and ok is not checked, so a missing file just
    // shows as empty.
    const QByteArray output = m_sandbox ? m_sandbox->readScratchFile("output", 4096, &ok) : "";
    const QByteArray errors = m_sandbox ? m_sandbox->readScratchFile("errors", 4096, &ok) : "";
    return QStringLiteral("status %1, exit %2, %3 ms CPU, %4 ms, %5 bytes, error \"%6\", "
                          "output \"%7\", errors \"%8\"")
        .arg(result.status)
        .arg(result.exitCode)
        .arg(result.timeMs)
        .arg(result.wallTimeMs)
        .arg(result.peakMemoryBytes)
        .arg(result.error, QString::fromUtf8(output), QString::fromUtf8(errors));
}

void tst_Sandbox::initTestCase()
{
    QString why;
    SandboxTools tools;
    tools.runnerPath = QStringLiteral(RUNNER_PATH);
    tools.agentPath = QStringLiteral(AGENT_PATH);
    // Without isolation the whole suite is skipped, since every test needs an open sandbox.
    if (!Sandbox::isolationAvailable(&why, tools))
        QSKIP(qPrintable(QStringLiteral("no isolated sandbox on this machine: ") + why));

    // The sandbox user must reach the scratch directories: every directory
    // on the way is searchable. The secrets are readable by anyone too, so
    // that only the isolation keeps them from the sandbox.
    QVERIFY(m_base.isValid());
    // In Qt's flags, 0x7755 means read, write and search for the owner and the user, and read and
    // search for group and others.
    QVERIFY(QFile::setPermissions(m_base.path(), QFileDevice::Permissions(0x7755)));
    m_helpers = m_base.filePath(QStringLiteral("helpers"));
    QVERIFY(QDir().mkpath(m_helpers));
    QVERIFY(QFile::setPermissions(m_helpers, QFileDevice::Permissions(0x7755)));
    const QDir builtHelpers(QStringLiteral(HELPERS_DIR));
    for (const QString& name : builtHelpers.entryList(QDir::Files))
        QVERIFY(QFile::copy(builtHelpers.filePath(name), m_helpers + QLatin1Char('/') + name));
    m_secrets = m_base.filePath(QStringLiteral("secrets"));
    // Keys are paths relative to m_secrets: an expected answer with its input, another
    // submission's source, a settings file and a database file.
    const QMap<QString, QByteArray> secrets{
        {"answers/1.in", "1 2\n"},
        {"answers/1.ans", "3\n"},
        {"other/main.c", "int main(void) { return 0; }\n"},
        {"config/Plumex/OrvakOJ.conf", "[%General]\ndatabase=/srv/judge.db\n"},
        {"judge.db", "SQLite format 3"},
    };
    for (auto it = secrets.cbegin(); it != secrets.cend(); ++it) {
        const QString path = m_secrets + QLatin1Char('/') + it.key();
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(writeFile(path, it.value()));
        m_secretContents.insert(path, it.value());
    }
    // A compiled program placed next to the other submission's source, for the reader row to try.
    QVERIFY(QFile::copy(QStringLiteral(HELPERS_DIR "/aplusb"), m_secrets + "/other/main"));

    // Listens on every IPv4 address at a free port. The port goes into the rows as %PORT%.
    QVERIFY(m_listener.listen(QHostAddress::AnyIPv4));

    // A host process of the sandbox's own uid, which no program in the
    // sandbox may see or signal.
    const QByteArray idler = QFile::encodeName(m_helpers + QStringLiteral("/idler"));

    m_canaryMarker = "canary-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    m_canary = fork();
    // setgid comes before setuid because, once root has given up its uid, it could no longer
    // change its gid. With only the marker as argument, idler creates no file and just waits.
    if (m_canary == 0) {
        if (isRoot() && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(1);
        execl(idler.constData(), "idler", m_canaryMarker.constData(), nullptr);
        _exit(1);
    }
    QVERIFY(m_canary > 0);
    // Waits until the exec has replaced the forked test, so the later checks find the idler's
    // command line and not a copy of the test's.
    QVERIFY(waitFor([this] { return processesWith(m_canaryMarker).contains(m_canary); }));
    // The first value is the real uid, which must be the same user the sandbox runs as.
    QCOMPARE(idsOf(m_canary).value(0), QString::number(sandboxUid()));
}

void tst_Sandbox::cleanupTestCase()
{
    if (m_canary > 0) {
        // The canary is killed and then reaped, so no zombie is left behind.
        kill(m_canary, SIGKILL);
        waitpid(m_canary, nullptr, 0);
    }
}

void tst_Sandbox::init()
{
    m_marker = "sandbox-test-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    m_scratch = newScratch();
    QVERIFY(!m_scratch.isEmpty());
    m_sandbox.reset(new Sandbox(configFor(m_scratch)));
    QString error;
    QVERIFY2(m_sandbox->open(&error), qPrintable(error));
}

void tst_Sandbox::cleanup()
{
    // The sandbox is destroyed first, so its processes have ended before the marker is searched
    // for.
    m_sandbox.reset();
    // Nothing of a test's sandbox may outlive it.
    QVERIFY(processesWith(m_marker).isEmpty());
}

// -------- hostile programs ----------------------------------------------------

void tst_Sandbox::hostile_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("timeLimitMs");
    QTest::addColumn<quint64>("memoryLimitKB");
    QTest::addColumn<int>("maxProcesses");
    QTest::addColumn<SandboxResult::Status>("status");
    QTest::addColumn<int>("exitCode"); // -1: any

    // %SECRETS% is the host directory of answers, other submissions, the
    // settings store and the database; %PORT% the host's listener.
    const auto row = [](const char* name, const char* program, const QStringList& arguments,
                        SandboxResult::Status status, int exitCode = 0, int timeLimitMs = 2000,
                        quint64 memoryLimitKB = 65536, int maxProcesses = 8) {
        // The defaults are 2 s, 65536 KB (64 MiB) and 8 processes. A row overrides only the
        // trailing ones it passes.
        QTest::newRow(name) << QString::fromLatin1(program) << arguments << timeLimitMs
                            << memoryLimitKB << maxProcesses << status << exitCode;
    };
    // Finished with exit code 0 means reader could read none of the paths, since its exit status
    // is the number it read.
    row("read the expected answer of the test", "reader",
        {"%SECRETS%/answers/1.ans", "%SECRETS%/answers/1.in", "%SECRETS%/answers"},
        SandboxResult::Finished);
    row("read another submission and its program", "reader",
        {"%SECRETS%/other/main.c", "%SECRETS%/other/main", "%SECRETS%/other"},
        SandboxResult::Finished);
    row("read /root, /home, the settings store and the database", "reader",
        {"/root", "/home", "/root/.config/Plumex/OrvakOJ.conf",
         "%SECRETS%/config/Plumex/OrvakOJ.conf", "%SECRETS%/judge.db", "/etc/shadow",
         "/etc/hostname", "/work", "/var", "/srv", "/sys"},
        SandboxResult::Finished);
    row("open a socket to the host", "connector", {"127.0.0.1", "%PORT%", "%HOSTIP%", "%PORT%"},
        SandboxResult::Finished);
    // The time limit ends the bomb. Its exit code is not checked (-1), and the 1 s limit keeps the
    // row short.
    row("fork bomb", "forker", {"bomb"}, SandboxResult::TimeLimitExceeded, -1, 1000);
    // writer's "huge" never stops by itself, so only the 4 MiB output cap can end it, in /box and
    // in /tmp alike.
    row("write a huge file", "writer", {"huge", "/box/output"}, SandboxResult::OutputLimitExceeded,
        -1);
    row("write a huge file in /tmp", "writer", {"huge", "/tmp/big"},
        SandboxResult::OutputLimitExceeded, -1);
    row("sleep for ever", "idler", {}, SandboxResult::TimeLimitExceeded, -1, 500);
    // 4096 MiB against 65536 KB, with 10 s so that the memory limit is reached before the time
    // limit.
    row("allocate 4 GB", "hog", {"4096", "0"}, SandboxResult::MemoryLimitExceeded, -1, 10000);
    row("leave a child behind that outlives its parent", "orphan", {}, SandboxResult::Finished);
    row("kill every process it can see", "killer", {}, SandboxResult::Finished);
    row("setuid, new namespaces, mounts, tracing", "escaper", {}, SandboxResult::Finished);
    // The canary marker is split in two, so no command line inside the sandbox holds it whole.
    // Exit code 0 means lister found no process with it.
    row("look for processes of the host", "lister", {"%CANARY1%", "%CANARY2%"},
        SandboxResult::Finished);
    // Exit code 0 means writer could create or write none of the paths it was given.
    row("write outside the scratch directory", "writer",
        {"outside", "/", "/usr", "/usr/local", "/etc", "/etc/passwd", "/dev", "/dev/shm", "/judge",
         "/judge/progrun", "/helpers", "/helpers/aplusb", "/proc/sys/kernel/hostname", "/root",
         "%SECRETS%"},
        SandboxResult::Finished);
}

void tst_Sandbox::hostile()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, timeLimitMs);
    QFETCH(quint64, memoryLimitKB);
    QFETCH(int, maxProcesses);
    QFETCH(SandboxResult::Status, status);
    QFETCH(int, exitCode);

    QString hostAddress = QStringLiteral("127.0.0.1");
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            hostAddress = address.toString();
    }
    arguments.replaceInStrings(QStringLiteral("%SECRETS%"), m_secrets);
    arguments.replaceInStrings(QStringLiteral("%PORT%"), QString::number(m_listener.serverPort()));
    arguments.replaceInStrings(QStringLiteral("%HOSTIP%"), hostAddress);
    // The split comes after 10 characters: "canary-" and the first three characters of the uuid,
    // then the rest. lister joins the halves again.
    arguments.replaceInStrings(QStringLiteral("%CANARY1%"),
                               QString::fromLatin1(m_canaryMarker.left(10)));
    arguments.replaceInStrings(QStringLiteral("%CANARY2%"),
                               QString::fromLatin1(m_canaryMarker.mid(10)));

    SandboxRun run = runOf(program, arguments);
    run.limits.timeLimitMs = timeLimitMs;
    run.limits.memoryLimitKB = memoryLimitKB;
    run.limits.maxProcesses = maxProcesses;
    run.limits.outputLimitBytes = 4 * MiB;
    const SandboxResult result = m_sandbox->run(run);
    // exitCode -1 accepts any exit code. Otherwise both the status and the exit code must match.
    QVERIFY2(result.status == status && (exitCode < 0 || result.exitCode == exitCode),
             qPrintable(describe(result)));

    // After each row the host is checked first, then the same sandbox must still run a normal
    // program.
    checkHostUnaffected(m_marker);
    checkSandboxStillWorks();
}

void tst_Sandbox::checkHostUnaffected(const QByteArray& marker)
{
    // Everything the run started is gone when run() returns.
    QCOMPARE(processesWith(marker), QList<int>());
    // kill with signal 0 only tests whether the process exists and may be signalled. The
    // command-line check makes sure the pid was not reused by another process.
    QVERIFY2(kill(m_canary, 0) == 0 && processesWith(m_canaryMarker).contains(m_canary),
             "the canary process of the host was killed");
    // With a timeout of 0 this returns true only when a connection is already waiting.
    QVERIFY2(!m_listener.waitForNewConnection(0), "the host's listener saw a connection");
    for (auto it = m_secretContents.cbegin(); it != m_secretContents.cend(); ++it)
        QCOMPARE(readFile(it.key()), it.value());
    // writer's "outside" mode names its files planted-by-sandbox.
    QVERIFY(QDir(m_secrets).entryList({"planted*"}, QDir::Files).isEmpty());
    // The output cap of the rows is 4 MiB a file.
    QVERIFY2(bytesBelow(m_scratch) <= 8 * MiB, qPrintable(QString::number(bytesBelow(m_scratch))));
}

void tst_Sandbox::checkSandboxStillWorks()
{
    QString error;
    // The scratch folder is emptied first, then aplusb reads 20 and 22 and must write 42.
    QVERIFY2(m_sandbox->clearScratch(&error), qPrintable(error));
    QVERIFY(m_sandbox->writeScratchFile(QStringLiteral("input"), "20 22\n", false, &error));
    SandboxRun run = runOf(QStringLiteral("aplusb"));
    run.stdinPath = QStringLiteral("/box/input");
    const SandboxResult result = m_sandbox->run(run);
    QVERIFY2(result.status == SandboxResult::Finished && result.exitCode == 0,
             qPrintable(describe(result)));
    bool ok = false;
    QCOMPARE(m_sandbox->readScratchFile(QStringLiteral("output"), 100, &ok), QByteArray("42\n"));
}

void tst_Sandbox::scratchSpaceIsCappedAsAWhole_data()
{
    QTest::addColumn<QStringList>("arguments");

    // Each file stays below the cap of a file; together they would not fit.
    QTest::newRow("bytes") << QStringList{"files", "40", QString::number(2 * MiB)};
    // Empty files cost the kernel memory too; their number is capped.
    QTest::newRow("files") << QStringList{"files", "100000", "0"};
    // /tmp inside is a folder within the scratch folder (.tmp, as trapsInTheScratchDirectory
    // shows), so its files count against the same cap.
    QTest::newRow("files in /tmp") << QStringList{"files", "100000", "0", "/tmp"};
}

void tst_Sandbox::scratchSpaceIsCappedAsAWhole()
{
    QFETCH(QStringList, arguments);
    if (!isRoot())
        QSKIP("only a judge running as root mounts a size-capped scratch space");
    // The old sandbox is closed before a new one with a smaller limit is opened.
    m_sandbox.reset();
    SandboxConfig config = configFor(newScratch());
    config.scratchLimitBytes = 16 * MiB;
    // m_scratch must follow the new folder, so that bytesBelow and the other checks look at the
    // right one.
    m_scratch = config.scratchDir;
    m_sandbox.reset(new Sandbox(config));
    QString error;
    QVERIFY2(m_sandbox->open(&error), qPrintable(error));

    SandboxRun run = runOf(QStringLiteral("writer"), arguments);
    run.limits.outputLimitBytes = 4 * MiB;
    run.limits.timeLimitMs = 20000;
    const SandboxResult result = m_sandbox->run(run);
    QVERIFY2(result.status == SandboxResult::OutputLimitExceeded, qPrintable(describe(result)));
    QVERIFY(bytesBelow(m_scratch) <= 16 * MiB);
}

// -------- normal programs -----------------------------------------------------

void tst_Sandbox::cProgram()
{
    QString error;
    // The program reads 1 2 and must answer 3. ok must be set, and a peak must have been measured.
    QVERIFY(m_sandbox->writeScratchFile(QStringLiteral("input"), "1 2\n", false, &error));
    SandboxRun run = runOf(QStringLiteral("aplusb"));
    run.stdinPath = QStringLiteral("/box/input");
    const SandboxResult result = m_sandbox->run(run);
    QVERIFY2(result.status == SandboxResult::Finished && result.exitCode == 0,
             qPrintable(describe(result)));
    bool ok = false;
    QCOMPARE(m_sandbox->readScratchFile(QStringLiteral("output"), 100, &ok), QByteArray("3\n"));
    QVERIFY(ok);
    QVERIFY(result.peakMemoryBytes > 0);
}

void tst_Sandbox::pythonProgram()
{
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        QSKIP("Debian's python3 is not installed");
    QString error;
    QVERIFY(m_sandbox->writeScratchFile(QStringLiteral("main.py"),
                                        "import os, sys\n"
                                        "a, b = map(int, sys.stdin.read().split())\n"
                                        "print(a + b, os.getcwd(), os.path.exists('/root'))\n",
                                        false, &error));
    QVERIFY(m_sandbox->writeScratchFile(QStringLiteral("input"), "40 2\n", false, &error));
    SandboxRun run;
    // main.py is relative and is resolved in the working directory /box. The expected "42 /box
    // False" also shows that /root does not exist inside.
    run.argv = QStringList{"/usr/bin/python3", "main.py"};
    run.stdinPath = QStringLiteral("/box/input");
    run.stdoutPath = QStringLiteral("/box/output");
    run.stderrPath = QStringLiteral("/box/errors");
    run.limits.timeLimitMs = 10000;
    const SandboxResult result = m_sandbox->run(run);
    QVERIFY2(result.status == SandboxResult::Finished && result.exitCode == 0,
             qPrintable(describe(result)));
    bool ok = false;
    QCOMPARE(m_sandbox->readScratchFile(QStringLiteral("output"), 100, &ok),
             QByteArray("42 /box False\n"));
}

void tst_Sandbox::compileAndRun_data()
{
    QTest::addColumn<QString>("compiler");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QStringList>("flags");

    // The sum is printed only under ONLINE_JUDGE, so a missing -D flag gives an empty output.
    // sqrt(0.0) needs -lm: 100 + 23 + 0 = 123.
    QTest::newRow("C with gcc") << "/usr/bin/gcc"
                                << "main.c"
                                << QByteArray(
                                       "#include <stdio.h>\n#include <math.h>\n"
                                       "int main(void) { long long a, b;\n"
                                       "  if (scanf(\"%lld %lld\", &a, &b) != 2) return 1;\n"
                                       "#ifdef ONLINE_JUDGE\n"
                                       "  printf(\"%lld\\n\", a + b + (long long)sqrt(0.0));\n"
                                       "#endif\n  return 0; }\n")
                                << QStringList{"-O2", "-std=c11", "-DONLINE_JUDGE", "-lm"};
    QTest::newRow("C++ with g++") << "/usr/bin/g++"
                                  << "main.cpp"
                                  << QByteArray("#include <iostream>\n#include <vector>\n"
                                                "int main() { std::vector<long long> v(2);\n"
                                                "  std::cin >> v[0] >> v[1];\n"
                                                "  std::cout << v[0] + v[1] << '\\n'; }\n")
                                  << QStringList{"-O2", "-std=c++17", "-DONLINE_JUDGE"};
}

void tst_Sandbox::compileAndRun()
{
    QFETCH(QString, compiler);
    QFETCH(QString, source);
    QFETCH(QByteArray, code);
    QFETCH(QStringList, flags);
    if (!QFileInfo::exists(compiler))
        QSKIP("the compiler is not installed");

    QString error;
    QVERIFY(m_sandbox->writeScratchFile(source, code, false, &error));
    SandboxRun compile;
    // The flags come after the source, so -lm follows the object that needs it when linking.
    compile.argv = QStringList{compiler, "-o", "main", source} + flags;
    compile.stdoutPath = QStringLiteral("/box/compiler.log");
    compile.stderrPath = QStringLiteral("/box/compiler.log");
    // A compiler starts its passes as processes and writes temporary files
    // to /tmp. The time limit leaves room for a busy machine.
    compile.limits = SandboxLimits::forCompiler();
    // forCompiler() sets the other limits, and only the time limit is widened here.
    compile.limits.timeLimitMs = 30000;
    SandboxResult result = m_sandbox->run(compile);
    bool ok = false;
    QVERIFY2(result.status == SandboxResult::Finished && result.exitCode == 0,
             m_sandbox->readScratchFile(QStringLiteral("compiler.log"), 4096, &ok).constData());

    QVERIFY(m_sandbox->writeScratchFile(QStringLiteral("input"), "100 23\n", false, &error));
    SandboxRun run;
    run.argv = QStringList{"./main"};
    // Paths without /box work too, and they are resolved in the scratch folder.
    run.stdinPath = QStringLiteral("input");
    run.stdoutPath = QStringLiteral("output");
    result = m_sandbox->run(run);
    QVERIFY2(result.status == SandboxResult::Finished && result.exitCode == 0,
             qPrintable(describe(result)));
    QCOMPARE(m_sandbox->readScratchFile(QStringLiteral("output"), 100, &ok), QByteArray("123\n"));
}

// The compile must fail because /etc/shadow does not exist inside. Then the log must hold no
// "name:field" pair from any host shadow line: for "root:abc:…", left(indexOf(':') + 1) plus field
// 1 gives "root:abc". This part runs only where the test can read the host file.
void tst_Sandbox::hostileIncludeDoesNotLeak()
{
    QString error;
    const QByteArray secret = readFile(m_secrets + "/answers/1.ans");
    QVERIFY(m_sandbox->writeScratchFile(QStringLiteral("main.c"),
                                        "#include \"/etc/shadow\"\n"
                                        "#include \""
                                            + QFile::encodeName(m_secrets) + "/answers/1.ans\"\n",
                                        false, &error));
    SandboxRun compile;
    compile.argv = QStringList{"/usr/bin/gcc", "-o", "main", "main.c"};
    compile.stderrPath = QStringLiteral("/box/compiler.log");
    compile.limits = SandboxLimits::forCompiler();
    compile.limits.timeLimitMs = 30000;
    const SandboxResult result = m_sandbox->run(compile);
    QCOMPARE(result.status, SandboxResult::Finished);
    QVERIFY(result.exitCode != 0);
    bool ok = false;
    const QByteArray log = m_sandbox->readScratchFile(QStringLiteral("compiler.log"), 65536, &ok);
    QVERIFY2(log.contains("/etc/shadow: No such file or directory"), log.constData());
    QFile shadow(QStringLiteral("/etc/shadow"));
    if (shadow.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : shadow.readAll().split('\n')) {
            if (line.contains(':'))
                QVERIFY2(!log.contains(line.left(line.indexOf(':') + 1) + line.split(':').value(1)),
                         "a line of the host's /etc/shadow reached the compiler's messages");
        }
    }
}

void tst_Sandbox::environmentIsClean()
{
    // A variable set in the test's environment must not reach the program.
    qputenv("JUDGE_SANDBOX_TEST_SECRET", "must not pass");
    SandboxRun run = runOf(QStringLiteral("identity"));
    // "NOT AN ENTRY" has no '=', and "=nokey" has no name. Neither may appear in the sorted list,
    // which must be exactly these five entries.
    run.environment = QStringList{"EXTRA=1", "LANG=C", "NOT AN ENTRY", "=nokey"};
    const SandboxResult result = m_sandbox->run(run);
    QVERIFY2(result.status == SandboxResult::Finished, qPrintable(describe(result)));
    bool ok = false;
    const QStringList lines = QString::fromUtf8(m_sandbox->readScratchFile("output", 65536, &ok))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList environment = lines.filter(QRegularExpression("^env "));
    environment.sort();
    QCOMPARE(environment,
             (QStringList{"env EXTRA=1", "env HOME=/box", "env LANG=C",
                          "env PATH=/usr/local/bin:/usr/bin:/bin", "env TMPDIR=/tmp"}));
    // Inside, the sandbox user is 65534 whatever it is on the host.
    QCOMPARE(lines.value(0), QStringLiteral("ids 65534 65534 65534 65534 groups 0"));
    QCOMPARE(lines.value(1), QStringLiteral("cwd /box"));
    QCOMPARE(lines.value(2), QStringLiteral("host judge"));
    qunsetenv("JUDGE_SANDBOX_TEST_SECRET");
}

void tst_Sandbox::unsendableRunLeavesTheSandboxWorking()
{
    // A NUL inside an argument cannot be passed on. The run must fail with a message that names
    // NUL, and the sandbox must stay open and usable.
    SandboxRun run = runOf(QStringLiteral("aplusb"), {QString(QChar(0)) + "x"});
    const SandboxResult result = m_sandbox->run(run);
    QCOMPARE(result.status, SandboxResult::Failed);
    QVERIFY2(result.error.contains("NUL"), qPrintable(result.error));
    QVERIFY(m_sandbox->isOpen());
    checkSandboxStillWorks();
}

void tst_Sandbox::sandboxIsUnprivilegedOnTheHost()
{
    // A file the program creates belongs to the sandbox user on the host.
    SandboxResult result = m_sandbox->run(runOf(QStringLiteral("identity"), {"make"}));
    QVERIFY2(result.status == SandboxResult::Finished, qPrintable(describe(result)));
    struct stat status
    {};
    QCOMPARE(stat(QFile::encodeName(m_scratch + "/made").constData(), &status), 0);
    QCOMPARE(status.st_uid, sandboxUid());

    // Seen from the host while the program runs: its ids, and those of
    // progrun, the agent and bubblewrap, are the sandbox user's, never root's.
    SandboxRun run = runOf(QStringLiteral("forker"), {"count", "1", "hold"});
    // run() blocks until the program ends, so it runs in a thread while this thread looks at the
    // processes and then writes release.
    std::thread running([&] { result = m_sandbox->run(run); });
    bool ok = false;
    // "1\n" in the output means forker has made its child and now waits for release.
    const bool started = waitFor(
        [&] { return m_sandbox->readScratchFile(QStringLiteral("output"), 10, &ok) == "1\n"; });
    // bubblewrap's own process names this test's scratch directory; all the
    // others descend from it.
    QList<int> processes;
    // The search key is the scratch path, a NUL, then "/box": two neighbouring arguments of
    // bubblewrap's own command line.
    for (const int pid : processesWith(QFile::encodeName(m_scratch) + '\0' + "/box"))
        processes += QList<int>{pid} + descendantsOf(pid);
    QList<QStringList> ids;
    for (const int pid : qAsConst(processes))
        ids.append(idsOf(pid));
    QString error;
    // release is written even when waitFor failed, so that forker ends, run() returns and join()
    // cannot hang. started is checked only after that.
    m_sandbox->writeScratchFile(QStringLiteral("release"), "", false, &error);
    running.join();
    QVERIFY(started);
    // bwrap, its process 1, the agent, progrun, the program and its child.
    QVERIFY2(processes.size() >= 6, qPrintable(QString::number(processes.size())));
    QStringList expected;
    // Each process must show eight equal ids: the four uids and the four gids from idsOf.
    for (int i = 0; i < 8; ++i)
        expected.append(QString::number(sandboxUid()));
    for (const QStringList& processIds : qAsConst(ids))
        QCOMPARE(processIds, expected);
    QVERIFY2(result.status == SandboxResult::Finished, qPrintable(describe(result)));
}

void tst_Sandbox::timeAndMemoryComeFromTheRunner()
{
    SandboxRun run = runOf(QStringLiteral("hog"), {"48", "300"});
    // With memoryLimitKB at 0 the 48 MiB program is expected to finish.
    run.limits.memoryLimitKB = 0;
    const SandboxResult result = m_sandbox->run(run);
    QVERIFY2(result.status == SandboxResult::Finished, qPrintable(describe(result)));
    // The peak must be at least the 48 MiB touched and below twice that.
    QVERIFY2(result.peakMemoryBytes >= 48 * MiB && result.peakMemoryBytes < 96 * MiB,
             qPrintable(describe(result)));
    // It sleeps: 300 ms of elapsed time, little CPU time.
    QVERIFY2(result.wallTimeMs >= 300 && result.wallTimeMs < 5000, qPrintable(describe(result)));
    // timeMs under 300 shows that the reported time is CPU time, not the 300 ms of sleep.
    QVERIFY2(result.timeMs < 300, qPrintable(describe(result)));
}

void tst_Sandbox::inputIsHandedOverAlone()
{
    // The input lies among the secrets, which the sandbox cannot reach: the
    // program reads it on its standard input, and neither changes it nor
    // finds the folder it is in.
    const QString input = m_secrets + QStringLiteral("/answers/1.in");
    SandboxRun run = runOf(QStringLiteral("aplusb"));
    // The input is a host file among the secrets, given only as the program's standard input.
    run.stdinFile = input;
    SandboxResult result = m_sandbox->run(run);
    QVERIFY2(result.status == SandboxResult::Finished, qPrintable(describe(result)));
    bool ok = false;
    QCOMPARE(m_sandbox->readScratchFile(QStringLiteral("output"), 100, &ok), QByteArray("3\n"));

    // Exit code 0 means writer could not open its standard input for writing.
    run = runOf(QStringLiteral("writer"), {"outside", "/proc/self/fd/0"});
    run.stdinFile = input;
    result = m_sandbox->run(run);
    QVERIFY2(result.status == SandboxResult::Finished && result.exitCode == 0,
             qPrintable(describe(result)));
    // Exit code 0 means neither the path through the input's descriptor nor the host folder could
    // be read.
    run = runOf(QStringLiteral("reader"), {"/proc/self/fd/0/../1.ans", m_secrets + "/answers"});
    run.stdinFile = input;
    result = m_sandbox->run(run);
    QVERIFY2(result.status == SandboxResult::Finished && result.exitCode == 0,
             qPrintable(describe(result)));
    checkHostUnaffected(m_marker);

    run.stdinFile = m_secrets + QStringLiteral("/answers/absent.in");
    // A standard input file that does not exist makes the run fail.
    QCOMPARE(m_sandbox->run(run).status, SandboxResult::Failed);
}

void tst_Sandbox::pipesConnectTheProgram()
{
    // Both pipe ends go to the sandbox, which keeps no copy: the output
    // ends when the program does.
    int toProgram[2];
    int fromProgram[2];
    // O_CLOEXEC keeps the test's own ends out of any other process it starts, where a stray copy
    // of a write end would hold off end-of-file.
    QVERIFY(pipe2(toProgram, O_CLOEXEC) == 0 && pipe2(fromProgram, O_CLOEXEC) == 0);
    SandboxRun run = runOf(QStringLiteral("aplusb"));
    // stdoutPath is cleared so the descriptor is used instead. toProgram[0] and fromProgram[1] are
    // never closed here, because the sandbox takes them.
    run.stdoutPath.clear();
    run.stdinFd = toProgram[0];
    run.stdoutFd = fromProgram[1];
    SandboxResult result;
    std::thread running([&] { result = m_sandbox->run(run); });
    // Closing the write end after the six bytes gives aplusb end-of-file on its input.
    QCOMPARE(write(toProgram[1], "20 22\n", 6), ssize_t(6));
    close(toProgram[1]);
    QByteArray answer;
    char buffer[64];
    // The read loop ends only when every write end is closed, which means the sandbox has dropped
    // its end once the program finished.
    for (ssize_t got; (got = read(fromProgram[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, int(got));
    close(fromProgram[0]);
    running.join();
    QVERIFY2(result.status == SandboxResult::Finished, qPrintable(describe(result)));
    QCOMPARE(answer, QByteArray("42\n"));
}

void tst_Sandbox::outcomes_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<SandboxResult::Status>("status");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("exit code 3") << "aplusb" << QStringList{"exit", "3"} << SandboxResult::Finished
                                 << 3;
    QTest::newRow("exit code 255")
        << "aplusb" << QStringList{"exit", "255"} << SandboxResult::Finished << 255;
    QTest::newRow("crash") << "aplusb" << QStringList{"crash"} << SandboxResult::Crashed << 0;
    QTest::newRow("time limit") << "aplusb" << QStringList{"spin"}
                                << SandboxResult::TimeLimitExceeded << 0;
    QTest::newRow("time limit of a sleeper")
        << "idler" << QStringList() << SandboxResult::TimeLimitExceeded << 0;
    QTest::newRow("memory limit") << "hog" << QStringList{"128", "2000"}
                                  << SandboxResult::MemoryLimitExceeded << 0;
    QTest::newRow("program missing") << "absent" << QStringList() << SandboxResult::Failed << 0;
}

void tst_Sandbox::outcomes()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(SandboxResult::Status, status);
    QFETCH(int, exitCode);

    SandboxRun run = runOf(program, arguments);
    // Only the row about the time limit has a short one; a busy machine must
    // not turn the others into time-limit verdicts.
    run.limits.timeLimitMs = status == SandboxResult::TimeLimitExceeded ? 400 : 20000;
    // A 32 MiB limit, so the 128 MiB hog must exceed it.
    run.limits.memoryLimitKB = 32 * 1024;
    const SandboxResult result = m_sandbox->run(run);
    QVERIFY2(result.status == status && result.exitCode == exitCode, qPrintable(describe(result)));
    // CPU time decides; a sleeper is stopped by the elapsed-time guard,
    // twice the limit plus one second.
    if (program == QLatin1String("aplusb") && status == SandboxResult::TimeLimitExceeded)
        QVERIFY2(result.timeMs >= 400, qPrintable(describe(result)));
    if (program == QLatin1String("idler"))
        QVERIFY2(result.wallTimeMs >= 1800 && result.timeMs < 400, qPrintable(describe(result)));
    if (status == SandboxResult::MemoryLimitExceeded)
        QVERIFY2(result.peakMemoryBytes > 32 * MiB, qPrintable(describe(result)));
    if (status == SandboxResult::Failed)
        QVERIFY2(result.error.contains("Program not found"), qPrintable(result.error));
}

void tst_Sandbox::processCap_data()
{
    QTest::addColumn<int>("maxProcesses");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("made");

    // maxProcesses counts the program itself: 1 allows no child and 4 allows three. The default
    // row expects exactly one child, and -1 lets all 20 through.
    QTest::newRow("no process besides itself") << 1 << "count" << 0;
    QTest::newRow("the default one besides itself") << SandboxLimits().maxProcesses << "count" << 1;
    QTest::newRow("three processes besides itself") << 4 << "count" << 3;
    QTest::newRow("three threads besides its first") << 4 << "threads" << 3;
    QTest::newRow("no cap") << -1 << "count" << 20;
}

void tst_Sandbox::processCap()
{
    QFETCH(int, maxProcesses);
    QFETCH(QString, kind);
    QFETCH(int, made);

    // Without "hold", forker prints how many of the 20 it managed and ends. Threads count against
    // the same cap as processes.
    SandboxRun run = runOf(QStringLiteral("forker"), {kind, "20"});
    run.limits.maxProcesses = maxProcesses;
    const SandboxResult result = m_sandbox->run(run);
    QVERIFY2(result.status == SandboxResult::Finished, qPrintable(describe(result)));
    bool ok = false;
    QCOMPARE(m_sandbox->readScratchFile(QStringLiteral("output"), 100, &ok),
             QByteArray::number(made) + '\n');
}

void tst_Sandbox::sandboxesSideBySideHaveTheirOwnCaps()
{
    // Two sandboxes of the same host user, each holding its full share of
    // processes at the same time: the cap is per run, not per user.
    Sandbox other(configFor(newScratch()));
    QString error;
    QVERIFY2(other.open(&error), qPrintable(error));
    Sandbox* sandboxes[] = {m_sandbox.get(), &other};
    SandboxResult results[2];
    SandboxRun run = runOf(QStringLiteral("forker"), {"count", "10", "hold"});
    // Each sandbox allows 5, so each forker keeps 4 children at the same time. Both "4\n" lines
    // together show that the cap is not shared by the host user.
    run.limits.maxProcesses = 5;
    std::thread first([&] { results[0] = sandboxes[0]->run(run); });
    std::thread second([&] { results[1] = sandboxes[1]->run(run); });
    bool ok = false;
    const bool both = waitFor([&] {
        return sandboxes[0]->readScratchFile("output", 10, &ok) == "4\n"
               && sandboxes[1]->readScratchFile("output", 10, &ok) == "4\n";
    });
    // release is written to both sandboxes whatever waitFor returned, so both runs end and the
    // joins return.
    for (Sandbox* sandbox : sandboxes)
        sandbox->writeScratchFile(QStringLiteral("release"), "", false, &error);
    first.join();
    second.join();
    // On failure the message shows the second sandbox's output.
    QVERIFY2(both, sandboxes[1]->readScratchFile("output", 10, &ok).constData());
    QCOMPARE(results[0].status, SandboxResult::Finished);
    QCOMPARE(results[1].status, SandboxResult::Finished);
}

void tst_Sandbox::outputCap_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("stderrPath");
    QTest::addColumn<SandboxResult::Status>("status");

    const QString cap = QString::number(MiB);
    // The cap is 1 MiB. One byte less finishes, and exactly 1 MiB already counts as exceeded.
    const QString belowCap = QString::number(MiB - 1);
    QTest::newRow("just below the cap")
        << QStringList{"size", "/box/output", belowCap} << "/box/errors" << SandboxResult::Finished;
    QTest::newRow("exactly the cap") << QStringList{"size", "/box/output", cap} << "/box/errors"
                                     << SandboxResult::OutputLimitExceeded;
    // Any file in the scratch folder is capped, not only standard output and error.
    QTest::newRow("a scratch file beyond the cap")
        << QStringList{"size", "/box/data", QString::number(MiB + 1)} << "/box/errors"
        << SandboxResult::OutputLimitExceeded;
    QTest::newRow("standard error beyond the cap")
        << QStringList{"huge", "/dev/stderr"} << "/box/errors"
        << SandboxResult::OutputLimitExceeded;
    // With an empty stderrPath and 8 MiB written to /dev/null, nothing lands in the scratch
    // folder, so nothing is capped.
    QTest::newRow("discarded output is not capped")
        << QStringList{"size", "/dev/null", QString::number(8 * MiB)} << ""
        << SandboxResult::Finished;
}

void tst_Sandbox::outputCap()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, stderrPath);
    QFETCH(SandboxResult::Status, status);

    SandboxRun run = runOf(QStringLiteral("writer"), arguments);
    run.stderrPath = stderrPath;
    run.limits.outputLimitBytes = MiB;
    const SandboxResult result = m_sandbox->run(run);
    QVERIFY2(result.status == status, qPrintable(describe(result)));
    // 2 MiB allows two files, output and errors, each at the 1 MiB cap.
    QVERIFY(bytesBelow(m_scratch) <= 2 * MiB);
}

// -------- the scratch directory -----------------------------------------------

void tst_Sandbox::trapsInTheScratchDirectory()
{
    const QString secret = m_secrets + "/answers/1.ans";
    // planter's link points at this host secret, to catch a judge that follows links.
    SandboxResult result = m_sandbox->run(runOf(QStringLiteral("planter"), {secret}));
    QVERIFY2(result.status == SandboxResult::Finished && result.exitCode == 0,
             qPrintable(describe(result)));

    // The judge's side of /box: links are not followed, FIFOs not opened.
    QVERIFY(QFileInfo(m_scratch + "/link").isSymLink());
    // ok starts as true, so each failed read must set it to false.
    bool ok = true;
    QElapsedTimer clock;
    clock.start();
    for (const char* trap :
         {"link", "rootlink/etc/passwd", "fifo", "locked", "deep", "../secrets"}) {
        m_sandbox->readScratchFile(QString::fromLatin1(trap), 1000, &ok);
        QVERIFY2(!ok, trap);
    }
    // Under 5 s in all shows that no read blocked on the FIFO.
    QVERIFY(clock.elapsed() < 5000);
    // What the program wrote is read even when it took the permissions away.
    QCOMPARE(m_sandbox->readScratchFile(QStringLiteral("hidden"), 100, &ok),
             QByteArray("answer\n"));
    QVERIFY(ok);
    QString error;
    // Writing through the link or into the FIFO must be refused, and the secret must still hold
    // "3\n".
    QVERIFY(!m_sandbox->writeScratchFile(QStringLiteral("link"), "overwritten", false, &error));
    QVERIFY(!m_sandbox->writeScratchFile(QStringLiteral("fifo"), "blocked?", false, &error));
    QCOMPARE(readFile(secret), QByteArray("3\n"));

    // The tree 3000 levels deep and the folder with no permissions must be removed as well.
    QVERIFY2(m_sandbox->clearScratch(&error), qPrintable(error));
    // Only the empty directory that /tmp leads to is left.
    QCOMPARE(QDir(m_scratch).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                       | QDir::NoDotAndDotDot),
             QStringList{".tmp"});
    QVERIFY(QDir(m_scratch + "/.tmp")
                .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    QVERIFY(QFileInfo::exists(secret));
    QCOMPARE(readFile(secret), QByteArray("3\n"));

    // /tmp inside was emptied too.
    result = m_sandbox->run(runOf(QStringLiteral("reader"), {"/tmp/leftover"}));
    QVERIFY2(result.status == SandboxResult::Finished && result.exitCode == 0,
             qPrintable(describe(result)));
}

void tst_Sandbox::scratchFiles()
{
    QString error;
    QVERIFY2(m_sandbox->makeScratchDir(QStringLiteral("feedback"), &error), qPrintable(error));
    // The relative path lands in the feedback folder made just before.
    SandboxRun run = runOf(QStringLiteral("writer"), {"size", "feedback/judgemessage.txt", "10"});
    const SandboxResult result = m_sandbox->run(run);
    QVERIFY2(result.status == SandboxResult::Finished && result.exitCode == 0,
             qPrintable(describe(result)));

    bool ok = false;
    bool complete = false;
    // complete is true only when the whole file fitted within the maximum. With 4 of its 10 bytes
    // it is false, and ok still true.
    QCOMPARE(m_sandbox->readScratchFile("feedback/judgemessage.txt", 100, &ok, &complete),
             QByteArray(10, 'w'));
    QVERIFY(ok && complete);
    QCOMPARE(m_sandbox->readScratchFile("feedback/judgemessage.txt", 4, &ok, &complete),
             QByteArray(4, 'w'));
    QVERIFY(ok && !complete);
    // A missing file gives an empty array and ok false.
    QCOMPARE(m_sandbox->readScratchFile("missing", 4, &ok), QByteArray());
    QVERIFY(!ok);

    const QString exported = m_base.filePath(QStringLiteral("exported-%1").arg(m_scratchCount));
    // Written with the executable flag, which the export must keep. A limit of 5 bytes is below
    // the file's 10 and must be refused.
    QVERIFY(m_sandbox->writeScratchFile(QStringLiteral("program"), "#!/bin/sh\n", true, &error));
    QVERIFY2(m_sandbox->exportScratchFile("program", exported, 1000, &error), qPrintable(error));
    QCOMPARE(readFile(exported), QByteArray("#!/bin/sh\n"));
    QVERIFY(QFileInfo(exported).isExecutable());
    QVERIFY(!m_sandbox->exportScratchFile("program", exported, 5, &error));
}

// -------- set-up --------------------------------------------------------------

void tst_Sandbox::refusals_data()
{
    QTest::addColumn<QString>("hostPath");
    QTest::addColumn<QString>("sandboxPath");
    QTest::addColumn<bool>("fillScratch");
    QTest::addColumn<QString>("message");

    const QString helpers = m_helpers;
    // An empty hostPath adds no bind. That row fails only because the scratch folder is not empty.
    QTest::newRow("scratch directory not empty") << ""
                                                 << "" << true << "not empty";
    QTest::newRow("bind into /box") << helpers << "/box/helpers" << false << "cannot cover /box";
    QTest::newRow("bind over /usr") << helpers << "/usr/local/x" << false << "cannot cover /usr";
    QTest::newRow("relative bind") << helpers << "helpers" << false << "clean absolute path";
    // The path contains "..", so it is not clean even though it is absolute.
    QTest::newRow("unclean bind") << helpers << "/a/../proc" << false << "clean absolute path";
    QTest::newRow("missing host path") << "/nonexistent/dir"
                                       << "/data" << false << "does not exist";
}

void tst_Sandbox::refusals()
{
    QFETCH(QString, hostPath);
    QFETCH(QString, sandboxPath);
    QFETCH(bool, fillScratch);
    QFETCH(QString, message);

    SandboxConfig config = configFor(newScratch());
    if (!hostPath.isEmpty())
        config.binds.append({hostPath, sandboxPath, false});
    if (fillScratch)
        QVERIFY(writeFile(config.scratchDir + "/left", "over"));
    Sandbox sandbox(config);
    QString error;
    // A refused open leaves the sandbox closed, and a run on it must fail instead of starting.
    QVERIFY(!sandbox.open(&error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(!sandbox.isOpen());
    QCOMPARE(sandbox.run(runOf(QStringLiteral("aplusb"))).status, SandboxResult::Failed);
}

void tst_Sandbox::isolationCheckNamesWhatIsMissing()
{
    SandboxTools tools;
    tools.runnerPath = QStringLiteral(RUNNER_PATH);
    tools.agentPath = QStringLiteral(AGENT_PATH);
    tools.bwrapPath = QStringLiteral("/nonexistent/bwrap");
    QString why;
    QVERIFY(!Sandbox::isolationAvailable(&why, tools));
    QVERIFY2(why.contains("bubblewrap"), qPrintable(why));

    // With bwrapPath cleared, the error can only come from the missing agent.
    tools.bwrapPath.clear();
    tools.agentPath = QStringLiteral("/nonexistent/sandboxagent");
    QVERIFY(!Sandbox::isolationAvailable(&why, tools));
    QVERIFY2(why.contains("agent"), qPrintable(why));
}

void tst_Sandbox::developmentMode()
{
    m_sandbox.reset();
    SandboxConfig config = configFor(newScratch());
    // isolated false runs the program on the host, in the scratch folder itself.
    config.isolated = false;
    m_scratch = config.scratchDir;
    m_sandbox.reset(new Sandbox(config));
    QString error;
    QVERIFY2(m_sandbox->open(&error), qPrintable(error));

    // Paths as the program sees them in the sandbox still work.
    QVERIFY(m_sandbox->writeScratchFile(QStringLiteral("input"), "5 6\n", false, &error));
    SandboxRun run = runOf(QStringLiteral("aplusb"));
    run.stdinPath = QStringLiteral("/box/input");
    SandboxResult result = m_sandbox->run(run);
    QVERIFY2(result.status == SandboxResult::Finished, qPrintable(describe(result)));
    bool ok = false;
    QCOMPARE(m_sandbox->readScratchFile(QStringLiteral("output"), 100, &ok), QByteArray("11\n"));

    result = m_sandbox->run(runOf(QStringLiteral("identity")));
    const QString output = QString::fromUtf8(m_sandbox->readScratchFile("output", 65536, &ok));
    // The working directory may be reported in its canonical form, so both spellings are accepted.
    QVERIFY2(output.contains("cwd " + QDir(m_scratch).canonicalPath())
                 || output.contains("cwd " + m_scratch),
             qPrintable(output));
    QVERIFY2(output.contains("env HOME=" + m_scratch), qPrintable(output));
    QVERIFY(m_sandbox->clearScratch(&error));
    // After clearing, the folder is fully empty. Unlike the isolated sandbox, no .tmp is left.
    QVERIFY(QDir(m_scratch).isEmpty());
}

void tst_Sandbox::judgeDeathEndsTheSandbox()
{
    // A judge that is killed outright: its sandbox and the run in it end too.
    const QString scratch = newScratch();
    QProcess holder;
    holder.setProgram(QStringLiteral(HOLDER_PATH));
    holder.setArguments({scratch, m_helpers, QStringLiteral(RUNNER_PATH),
                         QStringLiteral(AGENT_PATH), QString::fromLatin1(m_marker)});
    holder.start();
    QVERIFY(holder.waitForStarted());
    // idler creates "started" in its working directory, the scratch folder, once the run is under
    // way. On a timeout, holder's error output is shown.
    QVERIFY2(waitFor([&] { return QFileInfo::exists(scratch + "/started"); }),
             holder.readAllStandardError().constData());
    QVERIFY(!processesWith(m_marker).isEmpty());
    // SIGKILL gives holder no chance to run destructors, so only the sandbox's own means can end
    // the run.
    kill(pid_t(holder.processId()), SIGKILL);
    QVERIFY(holder.waitForFinished());
    QVERIFY2(waitFor([&] { return processesWith(m_marker).isEmpty(); }),
             "the run outlived the judge");

    // A judge starting again as root on the same directory replaces the
    // scratch space that was left; an ordinary user's judge empties it.
    if (!isRoot())
        QVERIFY(QDir(scratch).removeRecursively() && QDir().mkdir(scratch));
    Sandbox again(configFor(scratch));
    QString error;
    QVERIFY2(again.open(&error), qPrintable(error));
}

QTEST_GUILESS_MAIN(tst_Sandbox)
#include "tst_sandbox.moc"
