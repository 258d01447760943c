// Runs the real progrun executable on small helper programs and checks its
// exit status, its messages, its summary lines and its statistics file.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Bound in milliseconds on the runner's start and, separately, on its finish in run().
const int runDeadlineMs = 120000;

// What one runner invocation gave back; the defaults stay when the runner did not start or did not
// finish within the deadline.
struct RunResult
{
    // True only when the runner ended normally rather than by a signal.
    bool finished = false;
    int exitStatus = -1;
    QByteArray out;
    QByteArray err;
};

// The six lines of a statistics file (seven with --cpu), taken apart.
struct Stats
{
    // The file's lines with the final newline removed; empty when the file did not end in a
    // newline.
    QStringList lines;
    // -1 until the " time passed:" line is matched.
    double seconds = -1;
    // -1 unless the file has nine lines and the cpu time line matches.
    double cpuSeconds = -1;
    // 0 when the peak memory line does not match.
    qulonglong peakBytes = 0;
    // Kept as text so limits beyond 32 bits are compared exactly as printed.
    QString limitBytes;
};

// The last four lines the runner writes to standard error, with the status in quotes; the
// statistics file carries the same status without quotes.
QString closingMessages(const QString& status, qint32 code)
{
    return QStringLiteral("Program execution complete\nStatus: \"%1\"\nExit code: %2\n"
                          "------------------------\n")
        .arg(status)
        .arg(code);
}

} // namespace

class tst_Progrun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void outcomes_data();
    void outcomes();
    void timeLimitedRunTime_data();
    void timeLimitedRunTime();
    void wholeRun_data();
    void wholeRun();
    void redirections();
    void missingInputFileLeavesInputUnredirected();
    void unwritableStatsFileIsSkipped();
    void relativeProgramIsTheCheckedFile();
    void unredirectedOutputIsDiscarded();
    void refusals_data();
    void refusals();
    void usageErrors_data();
    void usageErrors();
    void help();
    void version();

private:
    // Every file a test creates lives in the per-test scratch directory.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Starts the runner at PROGRUN_PATH, feeds it input, closes its input, and waits; an empty
    // working directory keeps the current one.
    RunResult run(const QStringList& arguments, const QByteArray& input = QByteArray(),
                  const QString& workingDirectory = QString()) const;
    Stats readStats(const QString& file) const;
    void writeFile(const QString& file, const QByteArray& content) const;
    QByteArray readFile(const QString& file) const;

    // Made anew in init() and dropped in cleanup(), which removes the directory and everything in
    // it.
    QScopedPointer<QTemporaryDir> m_dir;
};

void tst_Progrun::init()
{
    // init() runs before each test function, and for data-driven ones before each row, so rows
    // never see each other's files.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void tst_Progrun::cleanup()
{
    m_dir.reset();
}

RunResult tst_Progrun::run(const QStringList& arguments, const QByteArray& input,
                           const QString& workingDirectory) const
{
    RunResult result;
    QProcess runner;
    runner.setWorkingDirectory(workingDirectory);
    runner.start(QStringLiteral(PROGRUN_PATH), arguments);
    if (!runner.waitForStarted(runDeadlineMs))
        return result;
    // Input is closed even when none is given, so a program that reads standard input, such as the
    // copier, sees end of input instead of waiting.
    if (!input.isEmpty())
        runner.write(input);
    runner.closeWriteChannel();
    // On the deadline the runner is killed and reaped, and the unfinished result makes the
    // caller's QVERIFY(finished) fail instead of hanging.
    if (!runner.waitForFinished(runDeadlineMs)) {
        runner.kill();
        runner.waitForFinished();
        return result;
    }
    // The exit code and both outputs are taken whether or not the exit was normal.
    result.finished = runner.exitStatus() == QProcess::NormalExit;
    result.exitStatus = runner.exitCode();
    result.out = runner.readAllStandardOutput();
    result.err = runner.readAllStandardError();
    return result;
}

Stats tst_Progrun::readStats(const QString& file) const
{
    Stats stats;
    const QByteArray content = readFile(file);
    // A file that is missing or cut short gives empty lines, so every later size check fails.
    if (!content.endsWith('\n'))
        return stats;
    // Dropping the final newline first keeps split() from adding an empty last element; six lines
    // with newlines give exactly six entries.
    stats.lines = QString::fromUtf8(content.left(content.size() - 1)).split(QLatin1Char('\n'));
    // Six lines without --cpu; nine with it, where indexes 6, 7 and 8 hold cpu time, end time and
    // signal.
    if (stats.lines.size() != 6 && stats.lines.size() != 9)
        return stats;
    // Figures must carry exactly six decimals to match.
    const QRegularExpression cpuLine(QStringLiteral("^ cpu time: (\\d+\\.\\d{6}) sec$"));
    if (stats.lines.size() == 9 && cpuLine.match(stats.lines.at(6)).hasMatch())
        stats.cpuSeconds = cpuLine.match(stats.lines.at(6)).captured(1).toDouble();

    const QRegularExpression timeLine(QStringLiteral("^ time passed: (\\d+\\.\\d{6}) sec$"));
    // Index 4 holds the elapsed time and index 5 the peak memory in both layouts.
    const QRegularExpressionMatch time = timeLine.match(stats.lines.at(4));
    if (time.hasMatch())
        stats.seconds = time.captured(1).toDouble();

    const QRegularExpression memoryLine(QStringLiteral("^ peak memory: (\\d+) of (\\d+) bytes$"));
    const QRegularExpressionMatch memory = memoryLine.match(stats.lines.at(5));
    if (memory.hasMatch()) {
        stats.peakBytes = memory.captured(1).toULongLong();
        stats.limitBytes = memory.captured(2);
    }
    return stats;
}

void tst_Progrun::writeFile(const QString& file, const QByteArray& content) const
{
    QFile out(file);
    // A failure in this helper is recorded as a test failure but returns only from the helper.
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(content), qint64(content.size()));
}

QByteArray tst_Progrun::readFile(const QString& file) const
{
    QFile in(file);
    // A readable marker instead of an empty array makes a failed comparison show the path, and
    // because it does not end in a newline readStats treats it as no statistics.
    if (!in.open(QIODevice::ReadOnly))
        return QByteArray("<cannot open ") + file.toUtf8() + '>';
    return in.readAll();
}

void tst_Progrun::outcomes_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("programArguments");
    QTest::addColumn<QString>("status");
    QTest::addColumn<qint32>("code");
    QTest::addColumn<int>("runnerStatus");
    QTest::addColumn<QString>("limitBytes");
    QTest::addColumn<qulonglong>("minPeakBytes");
    // "yes", "no", or "any" where the schedule decides whether a tick sees it.
    QTest::addColumn<QString>("monitorMessage");

    const QString exitcode = QStringLiteral(HELPER_EXITCODE);
    const QString sleeper = QStringLiteral(HELPER_SLEEPER);
    const QString memhog = QStringLiteral(HELPER_MEMHOG);
    const QString crasher = QStringLiteral(HELPER_CRASHER);
    // The runner's default of 102400 KB, times 1024.
    const QString defaultLimit = QStringLiteral("104857600");
    const qulonglong MiB = 1024 * 1024;
    // The codes of the three verdicts, reported by the runner itself with exit statuses 201, 202
    // and 203.
    const qint32 tle = -2147483647;
    const qint32 mle = -2147483646;
    const qint32 crash = -2147483645;
    const QString normal = QStringLiteral("Process finished normally");
    const QString timeLimit = QStringLiteral("Time limit exceeded");
    const QString memoryLimit = QStringLiteral("Memory limit exceeded");

    // With no argument the exitcode helper ends with 3, and the runner passes that on as its own
    // status.
    QTest::newRow("own exit code 3") << QStringList() << exitcode << QStringList() << normal << 3
                                     << 3 << defaultLimit << qulonglong(0) << "no";
    QTest::newRow("own exit code 0") << QStringList() << exitcode << QStringList{"0"} << normal << 0
                                     << 0 << defaultLimit << qulonglong(0) << "no";
    // Between fork and exec the program is a copy of the runner, which is
    // bigger than a small limit; that copy is not the program.
    QTest::newRow("small limit, small program")
        << QStringList{"-m", "1536"} << exitcode << QStringList{"0"} << normal << 0 << 0
        << QStringLiteral("1572864") << qulonglong(0) << "no";
    // The sleeper would take 20 s, far past the 300 ms limit.
    QTest::newRow("time limit") << QStringList{"-t", "300"} << sleeper << QStringList{"20000"}
                                << timeLimit << tle << 201 << defaultLimit << qulonglong(0) << "no";
    // 256 MiB touched against a 32 MiB limit and held for 20 s, so a tick surely sees it. Peaks
    // are whole KB, so the smallest peak over the limit is the limit plus 1024.
    QTest::newRow("memory limit stops a running program")
        << QStringList{"-m", "32768", "-t", "20000"} << memhog << QStringList{"256", "20000"}
        << memoryLimit << mle << 202 << QStringLiteral("33554432") << 32 * MiB + 1024 << "yes";
    // Ends within a few ms, mostly before the first tick; the kernel's account
    // of its peak must still decide, whether or not a tick saw it.
    QTest::newRow("over the limit before the first tick")
        << QStringList{"-m", "4096", "-t", "20000"} << memhog << QStringList{"16", "0"}
        << memoryLimit << mle << 202 << QStringLiteral("4194304") << 4 * MiB + 1024 << "any";
    // 64 MiB is touched at once against 8 MiB, well before the 1 s time limit, so the memory
    // verdict wins.
    QTest::newRow("both limits") << QStringList{"-t", "1000", "-m", "8192"} << memhog
                                 << QStringList{"64", "20000"} << memoryLimit << mle << 202
                                 << QStringLiteral("8388608") << 8 * MiB + 1024 << "any";
    // Sleeps past the time limit and touches its memory only when asked to
    // terminate, while no tick can run: the end of the run must still see it.
    QTest::newRow("memory taken during the termination grace")
        << QStringList{"-t", "300", "-m", "4096"} << memhog << QStringList{"24", "20000", "on-term"}
        << memoryLimit << mle << 202 << QStringLiteral("4194304") << 4 * MiB + 1024 << "any";
    QTest::newRow("crash") << QStringList() << crasher << QStringList()
                           << QStringLiteral("Process crashed") << crash << 203 << defaultLimit
                           << qulonglong(0) << "no";
    // A limit of 0 is printed as 0 bytes and the 48 MiB program ends normally.
    QTest::newRow("-m 0 disables the memory limit")
        << QStringList{"-m", "0", "-t", "20000"} << memhog << QStringList{"48", "0"} << normal << 0
        << 0 << QStringLiteral("0") << 48 * MiB << "no";
    QTest::newRow("memory limit that is not a number reads as 0")
        << QStringList{"-m", "lots", "-t", "20000"} << memhog << QStringList{"48", "0"} << normal
        << 0 << 0 << QStringLiteral("0") << 48 * MiB << "no";
    // 8388608 KB is 8589934592 bytes, beyond 32 bits, and must be printed in full.
    QTest::newRow("limit in bytes beyond 32 bits")
        << QStringList{"-m", "8388608"} << exitcode << QStringList{"5"} << normal << 5 << 5
        << QStringLiteral("8589934592") << qulonglong(0) << "no";
    // The oracle's clamp: 4294967297 KB becomes 4294967295 KB, that is 4398046510080 bytes, and 32
    // MiB stays well under it.
    QTest::newRow("limit beyond 32 bits of KB is the largest, not wrapped")
        << QStringList{"-m", "4294967297", "-t", "20000"} << memhog << QStringList{"32", "0"}
        << normal << 0 << 0 << QStringLiteral("4398046510080") << 32 * MiB << "no";
}

void tst_Progrun::outcomes()
{
    QFETCH(QStringList, options);
    QFETCH(QString, program);
    QFETCH(QStringList, programArguments);
    QFETCH(QString, status);
    QFETCH(qint32, code);
    QFETCH(int, runnerStatus);
    QFETCH(QString, limitBytes);
    QFETCH(qulonglong, minPeakBytes);
    QFETCH(QString, monitorMessage);

    // An earlier, longer file must be replaced, not overwritten in part.
    const QString statsFile = path(QStringLiteral("stats.txt"));
    // Twenty lines already in the file: if the runner only overwrote its start, readStats would
    // find more than six lines.
    writeFile(statsFile, QByteArray("stale statistics line\n").repeated(20));

    const RunResult result =
        run(QStringList(options) << "--stats" << statsFile << "--" << program << programArguments);
    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, runnerStatus);

    const QString err = QString::fromUtf8(result.err);
    QVERIFY2(err.endsWith(closingMessages(status, code)), qPrintable(err));
    const bool monitorStopped = err.contains("Memory limit exceeded. Terminating process.\n");
    // Rows marked "any" leave the monitor's message unchecked.
    if (monitorMessage != QLatin1String("any"))
        QCOMPARE(monitorStopped, monitorMessage == QLatin1String("yes"));

    const Stats stats = readStats(statsFile);
    QCOMPARE(stats.lines.size(), 6);
    QCOMPARE(stats.lines.at(0), QStringLiteral("Program execution complete"));
    QCOMPARE(stats.lines.at(1), QStringLiteral("Status: ") + status);
    QCOMPARE(stats.lines.at(2), QStringLiteral("Exit code: %1").arg(code));
    QCOMPARE(stats.lines.at(3), QString(24, QLatin1Char('-')));
    QVERIFY2(stats.seconds >= 0, qPrintable(stats.lines.at(4)));
    QCOMPARE(stats.limitBytes, limitBytes);
    QVERIFY2(stats.peakBytes >= minPeakBytes, qPrintable(stats.lines.at(5)));
    // Peak memory is always reported in whole KB.
    QCOMPARE(stats.peakBytes % 1024, qulonglong(0));
    // A limit of 0 means none, so only a nonzero limit bounds the peak of a program that did not
    // exceed it.
    const qulonglong limit = limitBytes.toULongLong();
    if (status == QLatin1String("Memory limit exceeded"))
        QVERIFY2(stats.peakBytes > limit, qPrintable(stats.lines.at(5)));
    else if (limit != 0)
        QVERIFY2(stats.peakBytes <= limit, qPrintable(stats.lines.at(5)));

    // Standard output carries the same two figures.
    QCOMPARE(QString::fromUtf8(result.out),
             stats.lines.at(4) + QLatin1Char('\n') + stats.lines.at(5) + QLatin1Char('\n'));
}

void tst_Progrun::timeLimitedRunTime_data()
{
    QTest::addColumn<QStringList>("sleeperArguments");
    QTest::addColumn<double>("atLeast");
    QTest::addColumn<double>("below");

    // The limit is 1 s and the grace after the termination request 1 s. The
    // upper bounds leave room for a loaded machine, but a timer that never
    // fires lets the sleeper run its 20 s and a missing kill lets it too.
    QTest::newRow("ends on the termination request") << QStringList{"20000"} << 1.0 << 2.0;
    // 1 s of limit plus 1 s of grace before the kill makes 2 s at least.
    QTest::newRow("ignores the termination request and is killed")
        << QStringList{"20000", "ignore-term"} << 2.0 << 4.0;
}

void tst_Progrun::timeLimitedRunTime()
{
    QFETCH(QStringList, sleeperArguments);
    QFETCH(double, atLeast);
    QFETCH(double, below);

    const QString statsFile = path(QStringLiteral("stats.txt"));
    // The sleeper's arguments follow the program after "--".
    const RunResult result =
        run(QStringList{"-t", "1000", "--stats", statsFile, "--", QStringLiteral(HELPER_SLEEPER)}
            << sleeperArguments);
    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, 201);

    const Stats stats = readStats(statsFile);
    QCOMPARE(stats.lines.size(), 6);
    QCOMPARE(stats.lines.at(2), QStringLiteral("Exit code: -2147483647"));
    // Elapsed time is at least the point at which the run was ended and below the row's bound.
    QVERIFY2(stats.seconds >= atLeast, qPrintable(stats.lines.at(4)));
    QVERIFY2(stats.seconds < below, qPrintable(stats.lines.at(4)));
}

void tst_Progrun::wholeRun_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("familyArguments");
    QTest::addColumn<QString>("status");
    QTest::addColumn<double>("minCpu");
    QTest::addColumn<double>("maxCpu");
    QTest::addColumn<double>("minElapsed");
    QTest::addColumn<qulonglong>("minPeakBytes");
    QTest::addColumn<QByteArray>("output");

    const QString sleeper = QStringLiteral(HELPER_SLEEPER);
    const qulonglong MiB = 1024 * 1024;
    const QString normal = QStringLiteral("Process finished normally");
    const QString timeLimit = QStringLiteral("Time limit exceeded");
    // Upper bounds on CPU time are generous: only a figure of the wrong
    // kind (elapsed time, or nothing) would fail them.
    QTest::newRow("CPU time decides")
        << QStringList{"--cpu", "-t", "300"} << QStringList{"spin"} << timeLimit << 0.3 << 60.0
        << 0.0 << qulonglong(0) << QByteArray();
    // The program goes in the options after "--" and the family list is empty, so no family helper
    // is added. With -t 200 the guard falls at 2 * 0.2 + 1 = 1.4 s of elapsed time, while the
    // sleeper uses almost no CPU.
    QTest::newRow("a sleeper is ended by the elapsed-time guard")
        << QStringList{"--cpu", "-t", "200", "--", sleeper, "20000"} << QStringList() << timeLimit
        << 0.0 << 0.15 << 1.4 << qulonglong(0) << QByteArray();
    // Three threads of 150 ms each make at least 0.45 s of CPU time, more than any one thread has.
    QTest::newRow("every thread counts")
        << QStringList{"--cpu", "-t", "20000"} << QStringList{"threads", "3", "150"} << normal
        << 0.45 << 60.0 << 0.0 << qulonglong(0) << QByteArray();
    // The child touches 64 MiB against a 32 MiB limit; the parent itself stays small.
    QTest::newRow("a child's memory over the limit")
        << QStringList{"--cpu", "-t", "20000", "-m", "32768"} << QStringList{"child", "64"}
        << QStringLiteral("Memory limit exceeded") << 0.0 << 60.0 << 0.0 << 32 * MiB + 1024
        << QByteArray();
    // With no limit the child's 48 MiB must still show in the peak.
    QTest::newRow("a child's memory in the figure")
        << QStringList{"--cpu", "-t", "20000", "-m", "0"} << QStringList{"child", "48"} << normal
        << 0.0 << 60.0 << 0.0 << 48 * MiB << QByteArray();
    QTest::newRow("the child's memory without --cpu too")
        << QStringList{"-t", "20000", "-m", "32768"} << QStringList{"child", "64"}
        << QStringLiteral("Memory limit exceeded") << 0.0 << 60.0 << 0.0 << 32 * MiB + 1024
        << QByteArray();
    // The orphan would spin for ever; the run ends with its program.
    QTest::newRow("an orphan ends with the run")
        << QStringList{"--cpu", "-t", "20000"} << QStringList{"orphan"} << normal << 0.0 << 15.0
        << 0.0 << qulonglong(0) << QByteArray();
    // The stopped program must be continued for "continued" to reach the output file.
    QTest::newRow("a program that stops its group goes on")
        << QStringList{"--cpu", "-t", "20000"} << QStringList{"stop"} << normal << 0.0 << 15.0
        << 0.0 << qulonglong(0) << QByteArray("continued\n");
    // The group kill ends the program by signal, so the status is a crash and, with --cpu, the
    // signal line shows 9.
    QTest::newRow("a program that kills its group ends alone")
        << QStringList{"--cpu", "-t", "20000"} << QStringList{"killgroup"}
        << QStringLiteral("Process crashed") << 0.0 << 15.0 << 0.0 << qulonglong(0) << QByteArray();
}

// A run is the program and every process it starts: their CPU time and
// memory count, what they leave behind ends with the run, and no signal
// they send reaches the runner.
void tst_Progrun::wholeRun()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, familyArguments);
    QFETCH(QString, status);
    QFETCH(double, minCpu);
    QFETCH(double, maxCpu);
    QFETCH(double, minElapsed);
    QFETCH(qulonglong, minPeakBytes);
    QFETCH(QByteArray, output);

    const QString statsFile = path(QStringLiteral("stats.txt"));
    const QString outputFile = path(QStringLiteral("out.txt"));
    // Statistics and output options come first so a "--" inside the row's options stays after
    // them.
    QStringList arguments = QStringList{"--stats", statsFile, "--ro", outputFile} + options;
    if (!familyArguments.isEmpty())
        arguments << "--" << QStringLiteral(HELPER_FAMILY) << familyArguments;
    QElapsedTimer clock;
    clock.start();
    const RunResult result = run(arguments);
    QVERIFY(result.finished);
    // Each row ends quickly when it works; a run held up by a leftover process hits this bound
    // first.
    QVERIFY2(clock.elapsed() < 15000, "the run waited for what the program left behind");
    QVERIFY2(result.err.contains("\nStatus: \"" + status.toUtf8() + "\"\n"),
             result.err.constData());

    const Stats stats = readStats(statsFile);
    // value() gives an empty string for a missing line, so a short file fails the comparison
    // rather than aborting.
    QCOMPARE(stats.lines.value(1), QStringLiteral("Status: ") + status);
    QVERIFY2(stats.seconds >= minElapsed, qPrintable(stats.lines.value(4)));
    QVERIFY2(stats.peakBytes >= minPeakBytes, qPrintable(stats.lines.value(5)));
    if (options.contains(QStringLiteral("--cpu"))) {
        // The program's end on the machine's monotonic clock, which this
        // process reads too: between the start of the run and now.
        QCOMPARE(stats.lines.size(), 9);
        // The signal that ended it: the kill of a limit, or its own group's.
        QCOMPARE(stats.lines.at(8), status == QLatin1String("Process finished normally")
                                        ? QStringLiteral(" signal: 0")
                                        : QStringLiteral(" signal: 9"));
        const QRegularExpression endLine(QStringLiteral("^ ended at: (\\d+\\.\\d{6}) sec$"));
        const QRegularExpressionMatch ended = endLine.match(stats.lines.at(7));
        QVERIFY2(ended.hasMatch(), qPrintable(stats.lines.at(7)));
        // Read after the run, so the end time must lie between the run's start, less 1 s of slack,
        // and now.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double nowSeconds = double(now.tv_sec) + now.tv_nsec / 1e9;
        QVERIFY2(ended.captured(1).toDouble() <= nowSeconds
                     && ended.captured(1).toDouble() >= nowSeconds - clock.elapsed() / 1000.0 - 1,
                 qPrintable(stats.lines.at(7)));
        QVERIFY2(stats.cpuSeconds >= minCpu && stats.cpuSeconds <= maxCpu,
                 qPrintable(stats.lines.value(6)));
    }
    // Only the stop row writes to standard output, so every other row expects an empty output
    // file.
    QCOMPARE(readFile(outputFile), output);
}

void tst_Progrun::redirections()
{
    // 33 bytes with an embedded NUL and a 0xff byte; the length is given because the literal would
    // end at the NUL otherwise.
    const QByteArray input("first line\nsecond line\n\0binary\xff tail", 33);
    const QString inputFile = path(QStringLiteral("in.txt"));
    const QString outputFile = path(QStringLiteral("out.txt"));
    const QString errorFile = path(QStringLiteral("err.txt"));
    writeFile(inputFile, input);
    // An older, longer output file: the exact comparison below fails unless it is truncated.
    writeFile(outputFile, QByteArray("an older and much longer output ").repeated(50));

    // Arguments that look like options reach the program unchanged after "--".
    const RunResult result =
        run({"--ri", inputFile, "--ro", outputFile, "--err", errorFile, "--",
             QStringLiteral(HELPER_COPIER), "first arg", "--second", "-t", "", "last"});
    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, 0);
    QVERIFY(result.err.endsWith(closingMessages("Process finished normally", 0).toUtf8()));
    QCOMPARE(readFile(outputFile), input);
    // Each argument lands on its own line, and the empty one gives an empty line.
    QCOMPARE(readFile(errorFile), QByteArray("first arg\n--second\n-t\n\nlast\n"));
}

void tst_Progrun::missingInputFileLeavesInputUnredirected()
{
    const QString outputFile = path(QStringLiteral("out.txt"));
    const QByteArray runnerInput("handed to the runner itself\n");

    // No "--" here: the copier's path does not look like an option.
    const RunResult result = run({"--ri", path(QStringLiteral("absent.txt")), "--ro", outputFile,
                                  QStringLiteral(HELPER_COPIER)},
                                 runnerInput);
    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, 0);
    // With the input file absent, the copier reads the runner's own standard input and copies it.
    QCOMPARE(readFile(outputFile), runnerInput);
}

void tst_Progrun::unwritableStatsFileIsSkipped()
{
    // The directory does not exist, so the file cannot be created.
    const QString statsFile = path(QStringLiteral("no-such-dir/stats.txt"));
    const RunResult result = run({"--stats", statsFile, QStringLiteral(HELPER_EXITCODE)});
    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, 3);
    QVERIFY(result.err.endsWith(closingMessages("Process finished normally", 3).toUtf8()));
    // The two summary lines still go to standard output.
    QCOMPARE(result.out.count('\n'), 2);
    QVERIFY(!QFile::exists(statsFile));
}

void tst_Progrun::relativeProgramIsTheCheckedFile()
{
    // A bare name means the file in the working directory, never a program
    // of the same name found through PATH.
    QVERIFY(QFile::copy(QStringLiteral(HELPER_EXITCODE), path(QStringLiteral("true"))));
    const RunResult result = run({"true"}, QByteArray(), m_dir->path());
    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, 3);

    // No file named sh is in the directory, so the runner refuses it with status 2 and this exact
    // message.
    const RunResult absent = run({"sh"}, QByteArray(), m_dir->path());
    QVERIFY(absent.finished);
    QCOMPARE(absent.exitStatus, 2);
    QCOMPARE(absent.err, QByteArray("Program not found: \"sh\"\n"));
}

void tst_Progrun::unredirectedOutputIsDiscarded()
{
    // One runner measures another that runs a program printing without end
    // for 1.5 s. Kept in a pipe, that output would swell the inner runner by
    // hundreds of MB.
    const QString statsFile = path(QStringLiteral("stats.txt"));
    // The inner runner has no --ro, so the chatter's output goes nowhere; the outer one measures
    // the inner one's memory with no limit.
    const RunResult result =
        run({"-m", "0", "-t", "60000", "--stats", statsFile, "--", QStringLiteral(PROGRUN_PATH),
             "-t", "1500", QStringLiteral(HELPER_CHATTER)});
    QVERIFY(result.finished);
    // The inner runner's time-limit status, passed on as an ordinary exit code.
    QCOMPARE(result.exitStatus, 201);

    const Stats stats = readStats(statsFile);
    QCOMPARE(stats.lines.size(), 6);
    QCOMPARE(stats.lines.at(1), QStringLiteral("Status: Process finished normally"));
    QCOMPARE(stats.lines.at(2), QStringLiteral("Exit code: 201"));
    QVERIFY(stats.peakBytes > 0);
    // A 64 MiB bound, far below what 1.5 s of kept output would take.
    QVERIFY2(stats.peakBytes < 64ull * 1024 * 1024, qPrintable(stats.lines.at(5)));
}

void tst_Progrun::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // %DIR% stands for the test's scratch directory.
    QTest::newRow("no program") << QStringList() << "No program specified. Use --help for usage.\n";
    QTest::newRow("missing program")
        << QStringList{"%DIR%/absent"} << "Program not found: \"%DIR%/absent\"\n";
    // plain.txt is written by refusals() before each row runs.
    QTest::newRow("not executable")
        << QStringList{"%DIR%/plain.txt"} << "Failed to start process: \"";
    QTest::newRow("directory") << QStringList{"%DIR%"} << "Failed to start process: \"";
    // The runner refuses to start when its output file cannot be created.
    QTest::newRow("output file cannot be created")
        << QStringList{"--ro", "%DIR%/no-such-dir/out.txt", QStringLiteral(HELPER_EXITCODE)}
        << "Failed to start process: \"";
}

void tst_Progrun::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    writeFile(path(QStringLiteral("plain.txt")), "not a program\n");
    // The scratch path is known only at run time, so %DIR% is replaced in both arguments and
    // message.
    arguments.replaceInStrings(QStringLiteral("%DIR%"), m_dir->path());
    message.replace(QStringLiteral("%DIR%"), m_dir->path());
    const QString statsFile = path(QStringLiteral("stats.txt"));

    const RunResult result = run(QStringList{"--stats", statsFile} << arguments);
    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, 2);
    // Only the start of the message is fixed; the start failure text goes on past the opening
    // quote.
    QVERIFY2(QString::fromUtf8(result.err).startsWith(message), result.err.constData());
    // A refused run writes no closing messages, nothing to standard output, and no statistics
    // file.
    QVERIFY(!result.err.contains("Program execution complete"));
    QCOMPARE(result.out, QByteArray());
    QVERIFY(!QFile::exists(statsFile));
}

void tst_Progrun::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    const QString program = QStringLiteral(HELPER_EXITCODE);
    QTest::newRow("unknown short option")
        << QStringList{"-x", program} << "ProgramRunner: Unknown option 'x'.\n";
    QTest::newRow("unknown long option")
        << QStringList{"--bogus", program} << "ProgramRunner: Unknown option 'bogus'.\n";
    // One dash takes "ri" as the two short options r and i, neither of which exists.
    QTest::newRow("long option with one dash")
        << QStringList{"-ri", "in.txt", program} << "ProgramRunner: Unknown options: r, i.\n";
    // Options after the program are still read, so a trailing -t lacks its value.
    QTest::newRow("missing value")
        << QStringList{program, "-t"} << "ProgramRunner: Missing value after '-t'.\n";
}

void tst_Progrun::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const RunResult result = run(arguments);
    QVERIFY(result.finished);
    // Usage errors end with status 1 and the exact message, with nothing on standard output.
    QCOMPARE(result.exitStatus, 1);
    QCOMPARE(QString::fromUtf8(result.err), message);
    QCOMPARE(result.out, QByteArray());
}

void tst_Progrun::help()
{
    const RunResult result = run({"--help"});
    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, 0);
    const QString text = QString::fromUtf8(result.out);

    // The usage line must be followed directly by the description's first line.
    QVERIFY2(text.contains(QRegularExpression("^Usage: .+ \\[options\\] program \\[args...\\]\n"
                                              "Run user program with formatted output\n")),
             qPrintable(text));
    const QStringList optionLines{
        "-t <timeout> +Time limit in milliseconds",
        "-m <memory> +Memory limit in KB",
        "--ri <input> +Input file path",
        "--ro <output> +Output file path",
        "--err <error> +Error output file path",
        "--stats <statsfile> +Output statistics to file",
        "-h, --help +",
        "-v, --version +",
        "program +User program to run",
        "args +Arguments for user program \\(optional\\)",
    };
    // " +" in the patterns allows any run of spaces between an option and its description.
    for (const QString& line : optionLines)
        QVERIFY2(text.contains(QRegularExpression("\n +" + line)), qPrintable(line));
    // The exit statuses of the three verdicts are documented.
    for (const char* status :
         {"201 when the time limit", "202 when the memory limit", "203 when the program crashes"})
        QVERIFY2(text.simplified().contains(status), status);
}

void tst_Progrun::version()
{
    const RunResult result = run({"--version"});
    QVERIFY(result.finished);
    QCOMPARE(result.exitStatus, 0);
    QCOMPARE(result.out, QByteArray("ProgramRunner 1.3\n"));
}

// A test main with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(tst_Progrun)
#include "tst_progrun.moc"
