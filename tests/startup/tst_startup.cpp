// judgeweb as an administrator meets it: a copy of the built program in a
// scratch directory tree with its own config.ini, run as a child process.

#include "childprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopedPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

// Each test copies this built program into its scratch tree, so the directory the program sees as
// its own lies inside that tree.
const QString builtProgram = QStringLiteral(TEST_BINARY_DIR "/bin/judgeweb");

// %1 is replaced with the installed program path, and the whole text is compared byte for byte
// after the address lines.
const char usageText[] =
    "\n%1 -[i|u|e|t|p|r|c|v|h]\n"
    "\t-i(nstall) [account] [password]\t: Install the service, optionally using given account and password\n"
    "\t-u(ninstall)\t: Uninstall the service.\n"
    "\t-e(xec)\t\t: Run as a regular application. Useful for debugging.\n"
    "\t-t(erminate)\t: Stop the service.\n"
    "\t-p(ause)\t: Pause the service.\n"
    "\t-r(esume)\t: Resume a paused service.\n"
    "\t-c(ommand) num\t: Send command code num to the service.\n"
    "\t-v(ersion)\t: Print version and status information.\n"
    "\t-h(elp)   \t: Show this help\n"
    "\tNo arguments\t: Start the service.\n";

// The OS picks an unused localhost port for the probe server. That server closes when the function
// returns, so the number is free for judgeweb to bind. The function returns 0 when listening
// fails, and callers check for that.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// The listener is created a moment after the logger that announces
// start-up, so a refused connection is tried again until the deadline.
bool connectWhenListening(QTcpSocket& client, quint16 port)
{
    QElapsedTimer clock;
    clock.start();
    // Each attempt waits up to 5000 ms. abort() resets the socket before the retry, and qWait(20)
    // keeps events flowing between tries, until deadlineMs has passed.
    while (clock.elapsed() < ChildProcess::deadlineMs) {
        client.connectToHost(QHostAddress::LocalHost, port);
        if (client.waitForConnected(5000))
            return true;
        client.abort();
        QTest::qWait(20);
    }
    return false;
}

// Asks the server on the port for one target on a connection it closes,
// once it listens; the whole reply, or nothing when it never listened.
QByteArray fetchOnce(quint16 port, const QByteArray& target)
{
    QTcpSocket client;
    if (!connectWhenListening(client, port))
        return QByteArray();
    // "Connection: close" makes the server end the connection after its reply, so the read loop
    // below can stop when the socket leaves ConnectedState.
    client.write("GET " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    // waitForReadyRead() returning false only costs a second here; the loop ends on disconnection
    // or at deadlineMs, whichever comes first.
    while (client.state() == QAbstractSocket::ConnectedState
           && clock.elapsed() < ChildProcess::deadlineMs) {
        if (client.waitForReadyRead(1000))
            reply += client.readAll();
    }
    // Data that arrived together with the close is still buffered, so a last readAll() picks it
    // up.
    return reply + client.readAll();
}

// A missing or unreadable file gives an empty array, so the contains() checks on it fail rather
// than erroring.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent directories are made first. A short write counts as a failure, so callers can QVERIFY the
// result.
bool writeFile(const QString& path, const QByteArray& content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The log file and document root are relative. The tests show that judgeweb resolves them against
// the directory of the configuration file it loaded: a file in contestDir logs to
// contestDir/contest.log. Port 0 is used where no client connects.
QByteArray configText(quint16 port, const QString& logFile)
{
    return QStringLiteral("[listener]\nport=%1\nhost=127.0.0.1\n[logging]\nfileName=%2\n"
                          "[files]\npath=docroot\n")
        .arg(port)
        .arg(logFile)
        .toUtf8();
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void helpPrintsUsage_data();
    void helpPrintsUsage();
    void addressesPrintedForEveryOption_data();
    void addressesPrintedForEveryOption();
    void versionWhenNeitherInstalledNorRunning();
    void installAndUninstall();
    void installWithAccountStoresNoPassword();
    void installQuotesProgramPath();
    void installRefusesUnsafeAccount_data();
    void installRefusesUnsafeAccount();
    void installFailsWithoutUnitDirectory();
    void missingConfigurationIsFatal();
    void configBesideProgramWins();
    void configThroughParentEtcUsedByCanonicalPath();
    void configNamedByEnvironmentWins();
    void configNamedByEnvironmentMustBeReadable_data();
    void configNamedByEnvironmentMustBeReadable();
    void consoleModeServesFiles();
    void matchStateIsRestored_data();
    void matchStateIsRestored();
    void serviceStops_data();
    void serviceStops();
    void secondServiceCannotStart();

private:
    QString root() const;
    QString installProgram(const QString& binDir) const;
    // The program in "bin" with a config.ini beside it that listens on the
    // port; empty when either could not be written.
    QString installListeningOn(quint16 port) const;
    QProcessEnvironment environment() const;
    ChildProcess* newChild(const QString& program) const;
    // The same with JUDGEWEB_CONFIG set to this value.
    ChildProcess* newChildWithConfig(const QString& program, const QString& configFile) const;
    CommandResult runOk(const QString& program, const QStringList& arguments) const;
    QString unitFile() const;
    void startService(ChildProcess& service, const QStringList& arguments = {});

    QScopedPointer<QTemporaryDir> dir;
};

// "units" must exist for "-i" to write a unit file, "work" is the working directory of every
// child, and "home" stands in for HOME and XDG_CONFIG_HOME.
void TestStartup::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    QVERIFY(QDir().mkpath(root() + QStringLiteral("/units")));
    QVERIFY(QDir().mkpath(root() + QStringLiteral("/work")));
    QVERIFY(QDir().mkpath(root() + QStringLiteral("/home")));
}

void TestStartup::cleanup()
{
    dir.reset();
}

QString TestStartup::root() const
{
    // The program sees its directory with every link resolved.
    return QFileInfo(dir->path()).canonicalFilePath();
}

// The relative binDir may hold several levels and unusual characters. The result is empty when the
// directory cannot be made or the copy fails; QFile::copy also fails when the target already
// exists.
QString TestStartup::installProgram(const QString& binDir) const
{
    const QString target = root() + QLatin1Char('/') + binDir + QStringLiteral("/judgeweb");
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(builtProgram, target))
        return QString();
    return target;
}

QString TestStartup::installListeningOn(quint16 port) const
{
    // The log named in this config.ini lands beside it, in bin. Tests use that file's absence to
    // show that this configuration was not the one used.
    const QString program = installProgram(QStringLiteral("bin"));
    if (program.isEmpty()
        || !writeFile(QFileInfo(program).absolutePath() + QStringLiteral("/config.ini"),
                      configText(port, QStringLiteral("judgeweb.log"))))
        return QString();
    return program;
}

QProcessEnvironment TestStartup::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Never the real systemd directory, never a real control socket, never
    // the real judge settings of the user running the tests.
    env.insert(QStringLiteral("JUDGEWEB_UNIT_DIR"), root() + QStringLiteral("/units"));
    env.insert(QStringLiteral("JUDGEWEB_CONTROL_DIR"), root() + QStringLiteral("/control"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root() + QStringLiteral("/home"));
    env.insert(QStringLiteral("HOME"), root() + QStringLiteral("/home"));
    // Without these variables, Qt messages keep their default form, which the tests compare
    // exactly on stderr.
    env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    return env;
}

ChildProcess* TestStartup::newChild(const QString& program) const
{
    // The caller owns the result. Every child runs in root/work, so relative paths given to the
    // program are resolved from there.
    return new ChildProcess(program, environment(), root() + QStringLiteral("/work"));
}

ChildProcess* TestStartup::newChildWithConfig(const QString& program,
                                              const QString& configFile) const
{
    QProcessEnvironment env = environment();
    // An empty configFile still sets the variable, to an empty value. The "empty" row of
    // configNamedByEnvironmentMustBeReadable relies on this, as opposed to leaving the variable
    // unset.
    env.insert(QStringLiteral("JUDGEWEB_CONFIG"), configFile);
    return new ChildProcess(program, env, root() + QStringLiteral("/work"));
}

// The test does not fail here; a failed run only prints a warning with the child's stderr. Callers
// check the result themselves, either the exit code or endedCleanly().
CommandResult TestStartup::runOk(const QString& program, const QStringList& arguments) const
{
    const QScopedPointer<ChildProcess> child(newChild(program));
    const CommandResult result = child->run(arguments);
    if (!result.finished || result.exitStatus != QProcess::NormalExit || result.exitCode != 0)
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(' ')),
                 result.err.constData());
    return result;
}

QString TestStartup::unitFile() const
{
    // "-i" writes this file and "-u" removes it. Its presence is how the tests see an
    // installation.
    return root() + QStringLiteral("/units/OrvakWebApp.service");
}

void TestStartup::startService(ChildProcess& service, const QStringList& arguments)
{
    // As with any QVERIFY in a helper, a failure returns from this helper only, and the calling
    // test carries on.
    QVERIFY(service.start(arguments));
    // The file logger announces its file once start-up has created it.
    QTRY_VERIFY_WITH_TIMEOUT(service.err().contains("Logging to "), ChildProcess::deadlineMs);
}

void TestStartup::helpPrintsUsage_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("short") << QStringLiteral("-h");
    QTest::newRow("long") << QStringLiteral("-help");
}

void TestStartup::helpPrintsUsage()
{
    QFETCH(QString, option);
    const QString program = installProgram(QStringLiteral("bin"));
    QVERIFY(!program.isEmpty());

    const CommandResult result = runOk(program, {option});
    QCOMPARE(result.exitCode, 0);
    // Help output is the address lines followed by the usage text with the installed path filled
    // in. Nothing may appear on stderr.
    QCOMPARE(result.out,
             expectedAddressLines() + QString::fromLatin1(usageText).arg(program).toLocal8Bit());
    QCOMPARE(result.err, QByteArray());
}

void TestStartup::addressesPrintedForEveryOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("-v") << QStringList{"-v"};
    QTest::newRow("-u") << QStringList{"-u"};
    QTest::newRow("-t") << QStringList{"-t"};
    QTest::newRow("-c") << QStringList{"-c", "1"};
}

void TestStartup::addressesPrintedForEveryOption()
{
    QFETCH(QStringList, arguments);
    const QString program = installProgram(QStringLiteral("bin"));
    QVERIFY(!program.isEmpty());

    const CommandResult result = runOk(program, arguments);
    QCOMPARE(result.exitCode, 0);
    // Address lines come first for every option, even ones that change nothing, such as "-u" with
    // nothing installed.
    QVERIFY(result.out.startsWith(expectedAddressLines()));
    const QList<QByteArray> lines = result.out.split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith("Local host IP is :"))
            continue;
        // The prefix "Local host IP is :" is 18 characters long, so mid(18) leaves the address
        // text. Each address must be IPv4 and must not be 127.0.0.1.
        const QHostAddress address(QString::fromUtf8(line.mid(18)));
        QCOMPARE(address.protocol(), QAbstractSocket::IPv4Protocol);
        QVERIFY(address != QHostAddress(QHostAddress::LocalHost));
    }
}

void TestStartup::versionWhenNeitherInstalledNorRunning()
{
    const QString program = installProgram(QStringLiteral("bin"));
    QVERIFY(!program.isEmpty());

    const CommandResult result = runOk(program, {"-version"});
    QCOMPARE(result.exitCode, 0);
    // The status names the service and the program path on separate tab-indented lines, followed
    // by the install and run state.
    QCOMPARE(withoutAddressLines(result.out), "The service\n\tOrvakWebApp\n\t"
                                                  + program.toLocal8Bit()
                                                  + "\n\nis not installed and not running\n\n");
}

void TestStartup::installAndUninstall()
{
    const QString program = installProgram(QStringLiteral("bin"));
    QVERIFY(!program.isEmpty());
    const QByteArray status("The service\n\tOrvakWebApp\n\t" + program.toLocal8Bit() + "\n\n");

    // The first install writes a unit with a quoted ExecStart and the install target. It has no
    // User= line because no account was given.
    CommandResult result = runOk(program, {"-i"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(withoutAddressLines(result.out),
             "The service OrvakWebApp has been installed under: " + program.toLocal8Bit() + "\n");
    QCOMPARE(result.err, QByteArray());
    const QByteArray unit = readFile(unitFile());
    QVERIFY(unit.contains("\nDescription=Orvak Web Server\n"));
    QVERIFY(unit.contains("\nExecStart=\"" + program.toLocal8Bit() + "\"\n"));
    QVERIFY(unit.contains("\nWantedBy=multi-user.target\n"));
    QVERIFY(!unit.contains("User="));

    result = runOk(program, {"-v"});
    QCOMPARE(withoutAddressLines(result.out), status + "is installed and not running\n\n");

    // A second install is not an error: the exit code is 0, the notice goes to stderr and the unit
    // file is left byte for byte unchanged.
    result = runOk(program, {"-install"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(withoutAddressLines(result.out), QByteArray());
    QCOMPARE(result.err, QByteArray("The service OrvakWebApp is already installed\n"));
    QCOMPARE(readFile(unitFile()), unit);

    result = runOk(program, {"-u"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(withoutAddressLines(result.out),
             QByteArray("The service OrvakWebApp has been uninstalled.\n"));
    QCOMPARE(result.err, QByteArray());
    QVERIFY(!QFileInfo::exists(unitFile()));

    // Uninstalling again behaves the same way: exit code 0 and a notice on stderr.
    result = runOk(program, {"-uninstall"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(withoutAddressLines(result.out), QByteArray());
    QCOMPARE(result.err, QByteArray("The service OrvakWebApp is not installed\n"));

    result = runOk(program, {"-v"});
    QCOMPARE(withoutAddressLines(result.out), status + "is not installed and not running\n\n");
}

void TestStartup::installWithAccountStoresNoPassword()
{
    const QString program = installProgram(QStringLiteral("bin"));
    QVERIFY(!program.isEmpty());

    // The account becomes a User= line, the password never reaches the unit file, and stderr
    // mentions the password.
    const CommandResult result = runOk(program, {"-i", "judge", "s3cr3t-Pa55"});
    QCOMPARE(result.exitCode, 0);
    QVERIFY(withoutAddressLines(result.out)
                .startsWith("The service OrvakWebApp has been installed under: "));
    const QByteArray unit = readFile(unitFile());
    QVERIFY(unit.contains("\nUser=judge\n"));
    QVERIFY(!unit.contains("s3cr3t-Pa55"));
    QVERIFY(result.err.contains("password"));
}

void TestStartup::installQuotesProgramPath()
{
    // systemd splits ExecStart at blanks and expands "%" and "$" in it.
    const QString program = installProgram(QStringLiteral("web server/%h$HOME\\\"bin"));
    QVERIFY(!program.isEmpty());

    const CommandResult result = runOk(program, {"-i"});
    QCOMPARE(result.exitCode, 0);
    const QByteArray unit = readFile(unitFile());
    // The scratch root passes through the same escaping, since its path could itself contain "%"
    // or "$".
    const QByteArray escapedRoot = root().toLocal8Bit().replace("%", "%%").replace("$", "$$");
    // Traced: "%h$HOME\"bin" must appear as "%%h$$HOME\\\"bin". The percent and dollar signs are
    // doubled, the backslash is doubled and the quote is backslash-escaped, all inside the outer
    // quotes.
    QVERIFY2(unit.contains("\nExecStart=\"" + escapedRoot
                           + "/web server/%%h$$HOME\\\\\\\"bin/judgeweb\"\n"),
             unit.constData());
}

void TestStartup::installRefusesUnsafeAccount_data()
{
    QTest::addColumn<QString>("account");
    // The rows cover a newline that would start a new unit directive, an embedded blank, a path
    // separator and a 40-character name.
    QTest::newRow("directive injected") << QStringLiteral("judge\nExecStartPre=/bin/true");
    QTest::newRow("blank inside") << QStringLiteral("judge web");
    QTest::newRow("path") << QStringLiteral("../judge");
    QTest::newRow("too long") << QString(40, QLatin1Char('a'));
}

void TestStartup::installRefusesUnsafeAccount()
{
    QFETCH(QString, account);
    const QString program = installProgram(QStringLiteral("bin"));
    QVERIFY(!program.isEmpty());

    const QScopedPointer<ChildProcess> child(newChild(program));
    // A rejected account gives exit code 255, a single line on stderr and no unit file at all.
    const CommandResult result = child->run({"-i", account});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 255); // -1 as an 8-bit exit status
    QCOMPARE(withoutAddressLines(result.out), QByteArray());
    QCOMPARE(result.err, QByteArray("The service OrvakWebApp could not be installed\n"));
    QVERIFY(!QFileInfo::exists(unitFile()));
}

void TestStartup::installFailsWithoutUnitDirectory()
{
    const QString program = installProgram(QStringLiteral("bin"));
    QVERIFY(!program.isEmpty());
    // With the unit directory gone, install fails with the same message and code as a rejected
    // account.
    QVERIFY(QDir(root() + QStringLiteral("/units")).removeRecursively());

    const QScopedPointer<ChildProcess> child(newChild(program));
    const CommandResult result = child->run({"-i"});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 255);
    QCOMPARE(result.err, QByteArray("The service OrvakWebApp could not be installed\n"));
}

void TestStartup::missingConfigurationIsFatal()
{
    // The search ends in /etc/opt and /etc, so a file there would be found and the failure could
    // not happen.
    if (QFileInfo::exists(QStringLiteral("/etc/opt/config.ini"))
        || QFileInfo::exists(QStringLiteral("/etc/config.ini")))
        QSKIP("this machine has a config.ini in /etc/opt or /etc");

    // Deep enough that every candidate relative to the program lies inside
    // the scratch directory.
    const QString program = installProgram(QStringLiteral("a/b/bin"));
    QVERIFY(!program.isEmpty());
    const QString binDir = QFileInfo(program).absolutePath();

    const QScopedPointer<ChildProcess> child(newChild(program));
    // "-e" runs the configuration search in console mode, so no service channel is involved.
    const CommandResult result = child->run({"-e"});
    QVERIFY(result.finished);
    // A missing configuration ends the process through a signal (CrashExit) rather than with an
    // exit code.
    QCOMPARE(result.exitStatus, QProcess::CrashExit);
    QCOMPARE(result.out, expectedAddressLines());
    // Candidates are tried in this order. With binDir = root/a/b/bin, "../../OrvakWebApp/etc"
    // resolves to root/a/OrvakWebApp/etc, which is still inside the scratch tree.
    const QByteArray expected = QStringLiteral("%1/config.ini not found\n"
                                               "%1/etc/config.ini not found\n"
                                               "%1/../etc/config.ini not found\n"
                                               "%1/../OrvakWebApp/etc/config.ini not found\n"
                                               "%1/../../OrvakWebApp/etc/config.ini not found\n"
                                               "/etc/opt/config.ini not found\n"
                                               "/etc/config.ini not found\n"
                                               "Cannot find config file config.ini\n")
                                    .arg(binDir)
                                    .toLocal8Bit();
    QCOMPARE(result.err, expected);
}

void TestStartup::configBesideProgramWins()
{
    const QString program = installProgram(QStringLiteral("bin"));
    QVERIFY(!program.isEmpty());
    const QString binDir = QFileInfo(program).absolutePath();
    QVERIFY(writeFile(binDir + QStringLiteral("/config.ini"),
                      configText(0, QStringLiteral("first.log"))));
    // bin/etc/config.ini is a later candidate than bin/config.ini, so its second.log must never
    // appear.
    QVERIFY(writeFile(binDir + QStringLiteral("/etc/config.ini"),
                      configText(0, QStringLiteral("second.log"))));

    const QScopedPointer<ChildProcess> service(newChild(program));
    startService(*service);
    QVERIFY(service->err().contains("Logging to " + binDir.toLocal8Bit() + "/first.log\n"));
    // The stop request goes through a second process. The log then has to record the stop, which
    // shows the file logger stayed in use to the end.
    QVERIFY(endedCleanly(runOk(program, {"-t"})));
    QVERIFY(endedCleanly(service->waitForEnd()));
    QVERIFY(readFile(binDir + QStringLiteral("/first.log"))
                .contains("OrvakWebServer has been stopped"));
    QVERIFY(!QFileInfo::exists(binDir + QStringLiteral("/etc/second.log")));
}

void TestStartup::configThroughParentEtcUsedByCanonicalPath()
{
    const QString program = installProgram(QStringLiteral("install/bin"));
    QVERIFY(!program.isEmpty());
    // install/etc is a link into another tree: the canonical path of the
    // file is where relative paths of the configuration must point.
    const QString realEtc = root() + QStringLiteral("/real/etc");
    QVERIFY(writeFile(realEtc + QStringLiteral("/config.ini"),
                      configText(0, QStringLiteral("judgeweb.log"))));
    // The search reaches install/etc/config.ini through install/bin/../etc. The expected log lies
    // in real/etc, not in install/etc.
    QVERIFY(QFile::link(realEtc, root() + QStringLiteral("/install/etc")));

    const QScopedPointer<ChildProcess> service(newChild(program));
    startService(*service);
    QVERIFY2(service->err().contains("Logging to " + realEtc.toLocal8Bit() + "/judgeweb.log\n"),
             service->err().constData());
    QVERIFY(endedCleanly(runOk(program, {"-t"})));
    QVERIFY(endedCleanly(service->waitForEnd()));
}

void TestStartup::configNamedByEnvironmentWins()
{
    // The program has a config.ini of its own beside it; the one the
    // variable names lies elsewhere and chooses another port and log.
    const QString program = installListeningOn(0);
    QVERIFY(!program.isEmpty());
    // This port is used only by the named file, so a successful fetch shows which configuration
    // was loaded.
    const quint16 port = freePort();
    QVERIFY(port != 0);
    const QString contestDir = root() + QStringLiteral("/srv/contest");
    QVERIFY(writeFile(contestDir + QStringLiteral("/config.ini"),
                      configText(port, QStringLiteral("contest.log"))));
    const QByteArray content("the contest's own document root\n");
    QVERIFY(writeFile(contestDir + QStringLiteral("/docroot/hello.txt"), content));

    // Named relative to the working directory, as a shell user may.
    const QScopedPointer<ChildProcess> console(
        newChildWithConfig(program, QStringLiteral("../srv/contest/config.ini")));
    startService(*console, {"-e"});
    QVERIFY2(console->err().contains("Logging to " + contestDir.toLocal8Bit() + "/contest.log\n"),
             console->err().constData());

    // The file is served from the contest's own docroot, so the document root was resolved against
    // the named file and not against the program's directory.
    const QByteArray reply = fetchOnce(port, "/hello.txt");
    QVERIFY2(reply.startsWith("HTTP/1.1 200 "), reply.constData());
    QVERIFY2(reply.endsWith("\r\n\r\n" + content), reply.constData());
    QVERIFY(
        !QFileInfo::exists(QFileInfo(program).absolutePath() + QStringLiteral("/judgeweb.log")));
    // QProcess::terminate() sends SIGTERM. Only the finishing of the process is checked here, not
    // how it ended.
    console->process().terminate();
    QVERIFY(console->waitForEnd().finished);
}

void TestStartup::configNamedByEnvironmentMustBeReadable_data()
{
    QTest::addColumn<QString>("value"); // "@" stands for the scratch root
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("missing file, console")
        << QStringLiteral("@/nowhere/config.ini") << QStringList{"-e"}
        << QByteArray("JUDGEWEB_CONFIG names @/nowhere/config.ini, which does not exist\n");
    QTest::newRow("missing file, service")
        << QStringLiteral("@/nowhere/config.ini") << QStringList{}
        << QByteArray("JUDGEWEB_CONFIG names @/nowhere/config.ini, which does not exist\n");
    // A directory exists but is not a file, and it gets its own message.
    QTest::newRow("a directory") << QStringLiteral("@/work") << QStringList{"-e"}
                                 << QByteArray("JUDGEWEB_CONFIG names @/work, which is not a "
                                               "file\n");
    // A null QString becomes an empty value for the variable, as newChildWithConfig shows.
    QTest::newRow("empty") << QString() << QStringList{"-e"}
                           << QByteArray("JUDGEWEB_CONFIG is set but empty; it must name the "
                                         "configuration file\n");
}

void TestStartup::configNamedByEnvironmentMustBeReadable()
{
    QFETCH(QString, value);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);

    // A usable config.ini beside the program: it must not be taken instead.
    const QString program = installListeningOn(0);
    QVERIFY(!program.isEmpty());
    const QScopedPointer<ChildProcess> child(
        newChildWithConfig(program, value.replace(QLatin1Char('@'), root())));
    const CommandResult result = child->run(arguments);
    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, QProcess::NormalExit);
    // Each of these cases ends with exit code 1 and a normal exit, in both console and service
    // mode. A missing configuration without the variable ends through a signal instead.
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, expectedAddressLines());
    // The same "@" substitution is applied to the expected text, so both sides name the same path.
    QCOMPARE(result.err, expected.replace("@", root().toLocal8Bit()));
    QVERIFY(
        !QFileInfo::exists(QFileInfo(program).absolutePath() + QStringLiteral("/judgeweb.log")));
}

void TestStartup::consoleModeServesFiles()
{
    const quint16 port = freePort();
    QVERIFY(port != 0);
    const QString program = installListeningOn(port);
    QVERIFY(!program.isEmpty());
    const QByteArray content("served from the document root\n");
    QVERIFY(writeFile(QFileInfo(program).absolutePath() + QStringLiteral("/docroot/hello.txt"),
                      content));

    const QScopedPointer<ChildProcess> console(newChild(program));
    startService(*console, {"-e"});

    // Reaching the file takes the listener, the request mapper and the
    // static file controller on the configured document root.
    const QByteArray reply = fetchOnce(port, "/hello.txt");
    QVERIFY2(reply.startsWith("HTTP/1.1 200 "), reply.constData());
    QVERIFY2(reply.endsWith("\r\n\r\n" + content), reply.constData());

    // Console mode takes no control channel and ends only from outside.
    QVERIFY(!QFileInfo::exists(root() + QStringLiteral("/control/OrvakWebApp.sock")));
    console->process().terminate();
    const CommandResult result = console->waitForEnd();
    QVERIFY(result.finished);
    // In console mode SIGTERM ends the process through the signal, while in service mode (see
    // serviceStops) it gives a clean stop.
    QCOMPARE(result.exitStatus, QProcess::CrashExit);
}

void TestStartup::matchStateIsRestored_data()
{
    QTest::addColumn<qint64>("endFromNow"); // ms
    QTest::addColumn<bool>("running");
    // 3600000 ms puts the end an hour after now. -1000 ms puts it a second before now, as if the
    // match ended while the server was down.
    QTest::newRow("running match") << qint64(3600000) << true;
    QTest::newRow("ended while the server was down") << qint64(-1000) << false;
}

void TestStartup::matchStateIsRestored()
{
    QFETCH(qint64, endFromNow);
    QFETCH(bool, running);
    const quint16 port = freePort();
    QVERIFY(port != 0);
    const QString program = installListeningOn(port);
    QVERIFY(!program.isEmpty());
    // The state a previous run left beside config.ini.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The start is 600000 ms, ten minutes, before now. Both rows write running:true, so the
    // reported value depends only on whether the end has passed.
    const qint64 start = now - 600000;
    QVERIFY(writeFile(QFileInfo(program).absolutePath() + QStringLiteral("/match-state.json"),
                      QStringLiteral("{\"running\":true,\"start\":%1,\"end\":%2,\"freeze\":0,"
                                     "\"freezeLifted\":false}")
                          .arg(start)
                          .arg(now + endFromNow)
                          .toUtf8()));

    const QScopedPointer<ChildProcess> console(newChild(program));
    startService(*console, {"-e"});
    const QByteArray reply = fetchOnce(port, "/live");
    QVERIFY2(reply.startsWith("HTTP/1.1 200 "), reply.constData());
    // The JSON body begins after the blank line that ends the headers; the +4 skips "\r\n\r\n".
    const QByteArray body = reply.mid(reply.indexOf("\r\n\r\n") + 4);
    const QJsonObject match = QJsonDocument::fromJson(body).object().value("match").toObject();
    QCOMPARE(match.value("running").toBool(), running);
    // JSON numbers are read as doubles. Millisecond timestamps stay far below 2^53, so the start
    // comes back exact.
    QCOMPARE(qint64(match.value("start").toDouble()), start);
    console->process().terminate();
    QVERIFY(console->waitForEnd().finished);
}

void TestStartup::serviceStops_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("SIGTERM") << QStringLiteral("SIGTERM");
    QTest::newRow("SIGINT") << QStringLiteral("SIGINT");
    QTest::newRow("-t") << QStringLiteral("-t");
}

void TestStartup::serviceStops()
{
    QFETCH(QString, how);
    const QString program = installProgram(QStringLiteral("bin"));
    QVERIFY(!program.isEmpty());
    const QString binDir = QFileInfo(program).absolutePath();
    QVERIFY(writeFile(binDir + QStringLiteral("/config.ini"),
                      configText(0, QStringLiteral("judgeweb.log"))));

    const QScopedPointer<ChildProcess> service(newChild(program));
    startService(*service);
    // The service is running although it was never installed, and the status reports exactly that
    // combination.
    CommandResult status = runOk(program, {"-v"});
    QVERIFY(withoutAddressLines(status.out).endsWith("is not installed and running\n\n"));

    const pid_t pid = static_cast<pid_t>(service->process().processId());
    // The two signals and a "-t" request must all end the service cleanly and leave the stop
    // message in its log.
    if (how == QLatin1String("SIGTERM")) {
        QCOMPARE(::kill(pid, SIGTERM), 0);
    } else if (how == QLatin1String("SIGINT")) {
        QCOMPARE(::kill(pid, SIGINT), 0);
    } else {
        // The stopping client itself prints nothing beyond the address lines and exits with 0.
        const CommandResult stopped = runOk(program, {"-t"});
        QCOMPARE(stopped.exitCode, 0);
        QCOMPARE(withoutAddressLines(stopped.out), QByteArray());
        QCOMPARE(stopped.err, QByteArray());
    }

    QVERIFY(endedCleanly(service->waitForEnd()));
    QVERIFY(readFile(binDir + QStringLiteral("/judgeweb.log"))
                .contains("OrvakWebServer has been stopped"));

    // After the stop the status must say "not running", so no stale state survives the process.
    status = runOk(program, {"-v"});
    QVERIFY(withoutAddressLines(status.out).endsWith("is not installed and not running\n\n"));
}

void TestStartup::secondServiceCannotStart()
{
    const QString program = installProgram(QStringLiteral("bin"));
    QVERIFY(!program.isEmpty());
    QVERIFY(writeFile(QFileInfo(program).absolutePath() + QStringLiteral("/config.ini"),
                      configText(0, QStringLiteral("judgeweb.log"))));

    const QScopedPointer<ChildProcess> first(newChild(program));
    startService(*first);

    const QScopedPointer<ChildProcess> second(newChild(program));
    // A second service-mode run is refused with 252. It still prints the address lines on stdout,
    // and the message comes last on stderr.
    const CommandResult refused = second->run({});
    QVERIFY(refused.finished);
    QCOMPARE(refused.exitStatus, QProcess::NormalExit);
    QCOMPARE(refused.exitCode, 252); // -4 as an 8-bit exit status
    QCOMPARE(refused.out, expectedAddressLines());
    QVERIFY2(refused.err.endsWith("The service OrvakWebApp could not start\n"),
             refused.err.constData());
    // It gave up before start-up: no logger announced a file.
    QVERIFY(!refused.err.contains("Logging to"));

    // The refused start must not have stopped or disturbed the first instance, which still accepts
    // "-t".
    QCOMPARE(first->process().state(), QProcess::Running);
    QVERIFY(endedCleanly(runOk(program, {"-t"})));
    QVERIFY(endedCleanly(first->waitForEnd()));
}

// QTEST_GUILESS_MAIN supplies the QCoreApplication whose event loop the socket waits and the
// QTRY_* waits need.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
