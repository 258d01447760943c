// The verdict of a run from what the agent reported: progrun's statistics,
// its exit status and messages, the output cap and the sandbox's own errors.

#include "runverdict.h"

#include <QtTest>

// Registering the enum and the report lets them serve as columns of the data-driven test.
Q_DECLARE_METATYPE(SandboxResult::Status)
Q_DECLARE_METATYPE(AgentReport)

namespace {

// Builds the text that progrun prints: Status and Exit code lines, a separator, the elapsed time
// and the peak memory. The defaults are 0.25 s and 2097152 bytes, and figures() appends a cpu time
// line to this text.
QByteArray statistics(const char* status, const char* exitCode, const char* seconds = "0.250000",
                      const char* peak = "2097152")
{
    return QByteArray("Program execution complete\nStatus: ") + status + "\nExit code: " + exitCode
           + "\n------------------------\n time passed: " + seconds + " sec\n peak memory: " + peak
           + " of 268435456 bytes\n";
}

// Builds a report that reached the judge. The runner's own exit status is kept apart from the exit
// code inside the statistics, so rows can set the two differently.
AgentReport delivered(const QByteArray& stats, bool outputLimitReached = false,
                      int runnerStatus = 0)
{
    AgentReport report;
    report.delivered = true;
    report.runnerStatus = runnerStatus;
    report.stats = stats;
    report.outputLimitReached = outputLimitReached;
    return report;
}

} // namespace

class tst_RunVerdict : public QObject
{
    Q_OBJECT

private slots:
    void decide_data();
    void decide();
    void figures();
};

void tst_RunVerdict::decide_data()
{
    QTest::addColumn<AgentReport>("report");
    QTest::addColumn<SandboxResult::Status>("status");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");

    const char* mle = "Memory limit exceeded";
    const char* tle = "Time limit exceeded";
    const char* crash = "Process crashed";
    const char* normal = "Process finished normally";

    QTest::newRow("finished") << delivered(statistics(normal, "0")) << SandboxResult::Finished << 0
                              << "";
    // The program's exit code 202 matches the runner status of the memory row, yet the verdict is
    // Finished. This shows that the Status line decides and runnerStatus does not.
    QTest::newRow("own exit code, also one progrun uses itself")
        << delivered(statistics(normal, "202"), false, 202) << SandboxResult::Finished << 202 << "";
    QTest::newRow("memory limit") << delivered(statistics(mle, "-2147483646"), false, 202)
                                  << SandboxResult::MemoryLimitExceeded << 0 << "";
    QTest::newRow("time limit") << delivered(statistics(tle, "-2147483647"), false, 201)
                                << SandboxResult::TimeLimitExceeded << 0 << "";
    QTest::newRow("crash") << delivered(statistics(crash, "-2147483645"), false, 203)
                           << SandboxResult::Crashed << 0 << "";
    // The output cap outranks a crash and a normal finish. The next two rows show that memory and
    // time limits outrank the cap.
    QTest::newRow("crash at the output cap") << delivered(statistics(crash, "-2147483645"), true)
                                             << SandboxResult::OutputLimitExceeded << 0 << "";
    QTest::newRow("finished at the output cap") << delivered(statistics(normal, "0"), true)
                                                << SandboxResult::OutputLimitExceeded << 0 << "";
    QTest::newRow("memory limit before the output cap")
        << delivered(statistics(mle, "-2147483646"), true) << SandboxResult::MemoryLimitExceeded
        << 0 << "";
    QTest::newRow("time limit before the output cap")
        << delivered(statistics(tle, "-2147483647"), true) << SandboxResult::TimeLimitExceeded << 0
        << "";

    // There are no statistics and the runner status is 2. The agent's messages become the error,
    // without their trailing newline.
    AgentReport notFound = delivered(QByteArray(), false, 2);
    notFound.messages = "Program not found: \"/box/main\"\n";
    QTest::newRow("program not found")
        << notFound << SandboxResult::Failed << 0 << "Program not found: \"/box/main\"";
    AgentReport silent = delivered(QByteArray(), false, 2);
    // With neither statistics nor messages, the error falls back to naming the runner's exit
    // status.
    QTest::newRow("no statistics, no message")
        << silent << SandboxResult::Failed << 0 << "exit status 2";
    QTest::newRow("statistics cut short")
        << delivered(statistics(normal, "0").left(60)) << SandboxResult::Failed << 0 << "no result";
    QTest::newRow("unknown status") << delivered(statistics("Process vanished", "0"))
                                    << SandboxResult::Failed << 0 << "unknown status";
    AgentReport overdue = delivered(QByteArray());
    // An error from the agent is passed into the verdict's error.
    overdue.error = "the runner did not finish within 4000 ms";
    QTest::newRow("runner overdue") << overdue << SandboxResult::Failed << 0 << "4000 ms";
    AgentReport gone;
    gone.error = "the sandbox stopped";
    QTest::newRow("sandbox gone") << gone << SandboxResult::Failed << 0 << "sandbox stopped";
    // A default report was never delivered and carries no error of its own, and still it must say
    // "no answer".
    QTest::newRow("nothing at all") << AgentReport() << SandboxResult::Failed << 0 << "no answer";

    // The kernel killed a process of the run at its cgroup's memory.max.
    AgentReport killed = delivered(statistics(crash, "-2147483645"), false, 203);
    // An out-of-memory kill in the cgroup turns a crash into a memory-limit verdict. The next row
    // shows it also wins over a time limit.
    killed.cgroupOutOfMemory = true;
    QTest::newRow("crash out of the cgroup's memory")
        << killed << SandboxResult::MemoryLimitExceeded << 0 << "";
    AgentReport slowAndKilled = delivered(statistics(tle, "-2147483647"), false, 201);
    slowAndKilled.cgroupOutOfMemory = true;
    QTest::newRow("memory before time in the cgroup")
        << slowAndKilled << SandboxResult::MemoryLimitExceeded << 0 << "";
    AgentReport survived = delivered(statistics(normal, "0"));
    survived.cgroupPeakKnown = true;
    // A 1 GiB peak in the cgroup without an out-of-memory kill leaves the run Finished.
    survived.cgroupPeakBytes = 1 << 30;
    QTest::newRow("a peak in the cgroup alone decides nothing")
        << survived << SandboxResult::Finished << 0 << "";
}

void tst_RunVerdict::decide()
{
    QFETCH(AgentReport, report);
    QFETCH(SandboxResult::Status, status);
    QFETCH(int, exitCode);
    QFETCH(QString, error);

    const SandboxResult result = RunVerdict::decide(report);
    QCOMPARE(result.status, status);
    QCOMPARE(result.exitCode, exitCode);
    // An empty expected error requires an empty result error. Otherwise the expected text only
    // needs to appear inside it.
    QVERIFY2(error.isEmpty() ? result.error.isEmpty() : result.error.contains(error),
             qPrintable(result.error));
}

void tst_RunVerdict::figures()
{
    // Without a CPU time line the elapsed time stands for both.
    SandboxResult result = RunVerdict::decide(
        delivered(statistics("Time limit exceeded", "-2147483647", "2.004000", "5000000000000")));
    // "2.004000" seconds becomes 2004 ms for both figures. The peak of 5000000000000 needs more
    // than 32 bits and is not capped at the 268435456 in the same line.
    QCOMPARE(result.timeMs, 2004);
    QCOMPARE(result.wallTimeMs, 2004);
    QCOMPARE(result.peakMemoryBytes, quint64(5000000000000));

    // progrun --cpu: the CPU time is the run's time.
    AgentReport report = delivered(statistics("Process finished normally", "0", "1.500000", "4096")
                                   + " cpu time: 0.731000 sec\n");
    result = RunVerdict::decide(report);
    // With a cpu time line, 0.731 s becomes timeMs 731, while the elapsed 1.5 s stays as
    // wallTimeMs 1500.
    QCOMPARE(result.timeMs, 731);
    QCOMPARE(result.wallTimeMs, 1500);
    QCOMPARE(result.peakMemoryBytes, quint64(4096));

    // The run's cgroup, where known, gives the peak.
    report.cgroupPeakKnown = true;
    report.cgroupPeakBytes = 73400320;
    // The cgroup's 73400320 bytes replace progrun's 4096.
    QCOMPARE(RunVerdict::decide(report).peakMemoryBytes, quint64(73400320));
}

QTEST_GUILESS_MAIN(tst_RunVerdict)
#include "tst_runverdict.moc"
