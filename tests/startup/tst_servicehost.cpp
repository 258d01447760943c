// The service host driven from outside: a probe service whose hooks report
// each call is run as a child process, and the same program's command line
// sends it requests, as an administrator would.

#include "childprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

// Every child in this test runs this probe from the build tree, whether it plays the service, a
// console run or a client sending one request.
const QString probeProgram = QStringLiteral(TEST_BINARY_DIR "/tests/serviceprobe");

} // namespace

// Each test function gets its own temporary directory from init(), so the control socket, the unit
// directory and the working directory never carry over from one test to the next.
class TestServiceHost : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void consoleModeRunsStartWithoutExecArgument_data();
    void consoleModeRunsStartWithoutExecArgument();
    void serviceModeDeliversEveryRequest();
    void serviceModeEndsWithTheStatusOfAFailedStart();
    void serviceModeStopsOnSignal_data();
    void serviceModeStopsOnSignal();
    void unknownOptionStartsTheService();
    void secondInstanceCannotStart();
    void channelOfKilledInstanceIsTakenOver();
    void requestsWithoutRunningService_data();
    void requestsWithoutRunningService();

private:
    QProcessEnvironment environment() const;
    ChildProcess* newChild() const;
    void startService(ChildProcess& service, const QStringList& arguments = {});
    void runQuietly(const QStringList& arguments);
    QString socketPath() const;

    // Owned scratch directory. It is replaced in init() and dropped in cleanup(), and QtTest calls
    // cleanup() even after a failed test, so the directory is removed either way.
    QScopedPointer<QTemporaryDir> dir;
};

// If the directory cannot be made, QVERIFY fails here and QtTest does not run the test function
// that would follow.
void TestServiceHost::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
}

void TestServiceHost::cleanup()
{
    dir.reset();
}

// The environment starts from the system one so the probe still finds its libraries. It points
// both service directories into the scratch directory, which is why the socket appears at
// socketPath().
QProcessEnvironment TestServiceHost::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JUDGEWEB_CONTROL_DIR"), dir->filePath(QStringLiteral("control")));
    env.insert(QStringLiteral("JUDGEWEB_UNIT_DIR"), dir->filePath(QStringLiteral("units")));
    // An inherited PROBE_EXIT_CODE would make the probe end its loop right after start. Only the
    // tests that want that behaviour add the variable back.
    env.remove(QStringLiteral("PROBE_EXIT_CODE"));
    return env;
}

// The caller owns the returned object; every caller here wraps it in a QScopedPointer. The working
// directory is the scratch directory.
ChildProcess* TestServiceHost::newChild() const
{
    return new ChildProcess(probeProgram, environment(), dir->path());
}

// The control dir from environment() plus the service name ServiceProbe gives the socket file.
// Tests check whether it exists to see if a channel is held or was released.
QString TestServiceHost::socketPath() const
{
    return dir->filePath(QStringLiteral("control/ServiceProbe.sock"));
}

// QVERIFY in a helper returns only from the helper, so a failure marks the test failed while the
// calling test function carries on.
void TestServiceHost::startService(ChildProcess& service, const QStringList& arguments)
{
    QVERIFY(service.start(arguments));
    // Requests are sent only after "start" has appeared on stdout. serviceModeDeliversEveryRequest
    // shows that the socket exists by then.
    QTRY_VERIFY_WITH_TIMEOUT(service.out().startsWith("start"), ChildProcess::deadlineMs);
}

// One client run must succeed silently: a normal exit, code 0, and nothing on either stream. Each
// call is a fresh process that finishes before the next begins, so requests reach the service in
// call order.
void TestServiceHost::runQuietly(const QStringList& arguments)
{
    const QScopedPointer<ChildProcess> client(newChild());
    const CommandResult result = client->run(arguments);
    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.err, QByteArray());
}

void TestServiceHost::consoleModeRunsStartWithoutExecArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");

    // The probe prints "start " followed by the arguments left after the exec option. With only
    // "-e" that list is empty, which leaves the trailing blank before the newline.
    QTest::newRow("short") << QStringList{"-e"} << QByteArray("start \n");
    QTest::newRow("long") << QStringList{"-exec"} << QByteArray("start \n");
    // "-x" after "-e" is not taken as an option; it reaches start as a plain argument, giving
    // "start alpha -x beta".
    QTest::newRow("further arguments")
        << QStringList{"-e", "alpha", "-x", "beta"} << QByteArray("start alpha -x beta\n");
}

void TestServiceHost::consoleModeRunsStartWithoutExecArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);

    QProcessEnvironment env = environment();
    // The probe ends its event loop with this code once start has run, so
    // the exit code shows that "-e" returns the loop's own result.
    env.insert(QStringLiteral("PROBE_EXIT_CODE"), QStringLiteral("3"));
    const ChildProcess console(probeProgram, env, dir->path());
    const CommandResult result = console.run(arguments);

    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    // 3 is exactly the PROBE_EXIT_CODE set above, so the process status is the event loop's return
    // value.
    QCOMPARE(result.exitCode, 3);
    QCOMPARE(result.out, expected);
    // Console mode takes no control channel: a service could still start.
    QVERIFY(!QFileInfo::exists(socketPath()));
}

void TestServiceHost::serviceModeDeliversEveryRequest()
{
    const QScopedPointer<ChildProcess> service(newChild());
    startService(*service);
    QVERIFY(QFileInfo::exists(socketPath()));

    // Short and long forms map to the same hook, so "-p" and "-pause" both print "pause". A
    // missing or non-numeric command argument ("-c", "-c seven") arrives as 0, and "-42" keeps its
    // sign.
    const QList<QStringList> requests = {
        {"-p"},      {"-pause"},          {"-r"}, {"-resume"},
        {"-c", "7"}, {"-command", "-42"}, {"-c"}, {"-c", "seven"},
    };
    for (const QStringList& request : requests)
        runQuietly(request);
    // "-t" goes last because stop ends the process, and waitForEnd() below needs that to return.
    runQuietly({"-t"});

    const CommandResult result = service->waitForEnd();
    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray("start \npause\npause\nresume\nresume\n"
                                    "command 7\ncommand -42\ncommand 0\ncommand 0\nstop\n"));
    // An orderly stop removes the socket file, so the next instance starts without leftovers.
    QVERIFY(!QFileInfo::exists(socketPath()));
}

void TestServiceHost::serviceModeEndsWithTheStatusOfAFailedStart()
{
    // The probe's start ends the event loop with this code, as a service
    // does whose start cannot go on.
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("PROBE_EXIT_CODE"), QStringLiteral("1"));
    const ChildProcess service(probeProgram, env, dir->path());
    // An empty argument list selects service mode. This is the same mode the refused second
    // instance uses further down.
    const CommandResult result = service.run({});

    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QByteArray("start \n"));
    // The channel was given up with the process.
    QVERIFY(!QFileInfo::exists(socketPath()));
}

void TestServiceHost::serviceModeStopsOnSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    // Both rows must give the same clean end as a "-t" request: "stop" is printed, the exit code
    // is 0 and the socket is removed.
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestServiceHost::serviceModeStopsOnSignal()
{
    QFETCH(int, signalNumber);

    const QScopedPointer<ChildProcess> service(newChild());
    startService(*service);
    // QProcess::processId() gives the operating system pid, and ::kill returns 0 once the signal
    // has been sent.
    QCOMPARE(::kill(static_cast<pid_t>(service->process().processId()), signalNumber), 0);

    const CommandResult result = service->waitForEnd();
    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray("start \nstop\n"));
    QVERIFY(!QFileInfo::exists(socketPath()));
}

// An unrecognised option is not rejected. The service starts with "-x more" passed to its start
// hook, and the long form "-terminate" stops it.
void TestServiceHost::unknownOptionStartsTheService()
{
    const QScopedPointer<ChildProcess> service(newChild());
    startService(*service, {"-x", "more"});
    runQuietly({"-terminate"});

    const CommandResult result = service->waitForEnd();
    QVERIFY(endedCleanly(result));
    QCOMPARE(result.out, QByteArray("start -x more\nstop\n"));
}

// While the first instance holds the channel, a second one in service mode gives up with 252. The
// comparison uses endsWith, so other text may come before the message on stderr.
void TestServiceHost::secondInstanceCannotStart()
{
    const QScopedPointer<ChildProcess> first(newChild());
    startService(*first);

    const QScopedPointer<ChildProcess> second(newChild());
    const CommandResult refused = second->run({});
    QVERIFY(refused.finished);
    QCOMPARE(refused.exitStatus, QProcess::NormalExit);
    QCOMPARE(refused.exitCode, 252); // -4 as an 8-bit exit status
    QCOMPARE(refused.out, QByteArray());
    QVERIFY(refused.err.endsWith("The service ServiceProbe could not start\n"));

    // The refused instance must not have disturbed the running one.
    runQuietly({"-c", "5"});
    runQuietly({"-t"});
    const CommandResult result = first->waitForEnd();
    QVERIFY(endedCleanly(result));
    QCOMPARE(result.out, QByteArray("start \ncommand 5\nstop\n"));
}

// The scope ends the first instance's ChildProcess before the second one starts.
void TestServiceHost::channelOfKilledInstanceIsTakenOver()
{
    {
        const QScopedPointer<ChildProcess> killed(newChild());
        startService(*killed);
        // On Unix QProcess::kill() sends SIGKILL, so no stop code runs and the socket file stays
        // behind, as checked below.
        killed->process().kill();
        QVERIFY(killed->waitForEnd().finished);
    }
    // The dead instance left its socket file and lock behind.
    QVERIFY(QFileInfo::exists(socketPath()));

    const QScopedPointer<ChildProcess> service(newChild());
    // The new instance must take over the stale socket file rather than be refused as a second
    // instance.
    startService(*service);
    runQuietly({"-t"});
    const CommandResult result = service->waitForEnd();
    QVERIFY(endedCleanly(result));
    QCOMPARE(result.out, QByteArray("start \nstop\n"));
}

void TestServiceHost::requestsWithoutRunningService_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expectedError");

    const QByteArray notStopped("The service could not be stopped. (");
    // With no service to reach, "-t" and "-terminate" warn on stderr. The rows for "-p", "-r" and
    // "-c" expect no output at all, and every row expects exit code 0.
    QTest::newRow("-t") << QStringList{"-t"} << notStopped;
    QTest::newRow("-terminate") << QStringList{"-terminate"} << notStopped;
    QTest::newRow("-p") << QStringList{"-p"} << QByteArray();
    QTest::newRow("-r") << QStringList{"-r"} << QByteArray();
    QTest::newRow("-c") << QStringList{"-c", "3"} << QByteArray();
}

void TestServiceHost::requestsWithoutRunningService()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expectedError);

    const QScopedPointer<ChildProcess> client(newChild());
    const CommandResult result = client->run(arguments);
    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray());
    if (expectedError.isEmpty()) {
        QCOMPARE(result.err, QByteArray());
    } else {
        // The warning carries the system's error text in parentheses.
        QVERIFY2(result.err.startsWith(expectedError), result.err.constData());
        QVERIFY(result.err.endsWith(")\n"));
        // The prefix ends at "(" and the suffix ")\n" is 2 bytes, so a length above prefix + 2
        // needs at least one byte of error text between them.
        QVERIFY(result.err.size() > expectedError.size() + 2);
    }
}

// QTEST_GUILESS_MAIN provides a QCoreApplication, whose event loop the QTRY_* waits and the child
// process handling use.
QTEST_GUILESS_MAIN(TestServiceHost)
#include "tst_servicehost.moc"
