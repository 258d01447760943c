/*
 * Turns the agent's report on one run into a SandboxResult. parseStatistics reads progrun's
 * statistics text: six fixed lines, followed by up to three optional ones at fixed positions.
 * statusFor maps the status line to a result status. decide combines that status with the
 * judge-side error, the output cap and the cgroup's memory figures. A report that has an error,
 * cannot be parsed or names an unknown status becomes Failed with a reason.
 */
#include "runverdict.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace {

struct Statistics
{
    QString status;
    qint64 exitCode = 0;
    double seconds = 0;
    double cpuSeconds = -1; // none in the report
    // As with cpuSeconds, -1 in endedAtNs and signal marks a line the report did not have.
    qint64 endedAtNs = -1;
    int signal = -1;
    quint64 peakBytes = 0;
};

// The six lines progrun writes; false when they are not all there.
bool parseStatistics(const QByteArray& text, Statistics* statistics)
{
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    if (lines.size() < 6 || lines.at(0) != QLatin1String("Program execution complete")
        || !lines.at(1).startsWith(QLatin1String("Status: ")))
        return false;
    // mid(8) drops the prefix "Status: ", which is 8 characters long.
    statistics->status = lines.at(1).mid(8);

    static const QRegularExpression exitLine(QStringLiteral("^Exit code: (-?\\d+)$"));
    static const QRegularExpression timeLine(QStringLiteral("^ time passed: (\\d+\\.\\d+) sec$"));
    static const QRegularExpression memoryLine(
        QStringLiteral("^ peak memory: (\\d+) of (\\d+) bytes$"));
    // Only the lines at indices 2, 4 and 5 must match; the line at index 3 is not read.
    const QRegularExpressionMatch exit = exitLine.match(lines.at(2));
    const QRegularExpressionMatch time = timeLine.match(lines.at(4));
    const QRegularExpressionMatch memory = memoryLine.match(lines.at(5));
    if (!exit.hasMatch() || !time.hasMatch() || !memory.hasMatch())
        return false;
    statistics->exitCode = exit.captured(1).toLongLong();
    statistics->seconds = time.captured(1).toDouble();
    // Only the first number, the peak, is kept; the second number is not used.
    statistics->peakBytes = memory.captured(1).toULongLong();
    static const QRegularExpression cpuLine(QStringLiteral("^ cpu time: (\\d+\\.\\d+) sec$"));
    // lines.value(n) is empty past the end, so a missing optional line simply fails to match. The
    // positions are fixed: CPU time at 6, end time at 7, signal at 8.
    const QRegularExpressionMatch cpu = cpuLine.match(lines.value(6));
    if (cpu.hasMatch())
        statistics->cpuSeconds = cpu.captured(1).toDouble();
    static const QRegularExpression endLine(QStringLiteral("^ ended at: (\\d+)\\.(\\d{6}) sec$"));
    const QRegularExpressionMatch ended = endLine.match(lines.value(7));
    // Example: "12.345678" gives 12 * 1000000000 + 345678 * 1000 = 12345678000 ns.
    if (ended.hasMatch())
        statistics->endedAtNs =
            ended.captured(1).toLongLong() * 1000000000 + ended.captured(2).toLongLong() * 1000;
    static const QRegularExpression signalLine(QStringLiteral("^ signal: (\\d+)$"));
    const QRegularExpressionMatch signal = signalLine.match(lines.value(8));
    if (signal.hasMatch())
        statistics->signal = signal.captured(1).toInt();
    return true;
}

SandboxResult failed(const QString& error)
{
    SandboxResult result;
    result.status = SandboxResult::Failed;
    result.error = error;
    return result;
}

// progrun's own messages are preferred as the reason; when they are empty, the reason is its exit
// status.
QString runnerComplaint(const AgentReport& report)
{
    const QString messages = QString::fromUtf8(report.messages).trimmed();
    if (!messages.isEmpty())
        return QStringLiteral("the runner reported no result: %1").arg(messages);
    return QStringLiteral("the runner reported no result (exit status %1)")
        .arg(report.runnerStatus);
}

// Memory and time outcomes win over the output cap, and the cap wins over a crash or a normal end:
// "Process crashed" with the cap reached gives OutputLimitExceeded. Any other text leaves *known
// false, which decide turns into Failed even when the cap was reached.
SandboxResult::Status statusFor(const QString& text, bool outputLimitReached, bool* known)
{
    *known = true;
    if (text == QLatin1String("Memory limit exceeded"))
        return SandboxResult::MemoryLimitExceeded;
    if (text == QLatin1String("Time limit exceeded"))
        return SandboxResult::TimeLimitExceeded;
    const bool crashed = text == QLatin1String("Process crashed");
    *known = crashed || text == QLatin1String("Process finished normally");
    if (outputLimitReached)
        return SandboxResult::OutputLimitExceeded;
    return crashed ? SandboxResult::Crashed : SandboxResult::Finished;
}

} // namespace

namespace RunVerdict {

SandboxResult decide(const AgentReport& report)
{
    // A judge-side error wins even for a delivered run. An undelivered run without an error gets a
    // general reason.
    if (!report.delivered || !report.error.isEmpty())
        return failed(report.error.isEmpty() ? QStringLiteral("the sandbox gave no answer")
                                             : report.error);
    Statistics statistics;
    if (!parseStatistics(report.stats, &statistics))
        return failed(runnerComplaint(report));

    bool known = false;
    SandboxResult result;
    result.status = statusFor(statistics.status, report.outputLimitReached, &known);
    if (!known)
        return failed(
            QStringLiteral("the runner reported an unknown status: %1").arg(statistics.status));
    // A process the kernel killed at the cgroup's limit died by SIGKILL:
    // the run was out of memory, not crashed.
    if (report.cgroupOutOfMemory)
        result.status = SandboxResult::MemoryLimitExceeded;
    // The exit code is filled in only for Finished; every other status keeps the default.
    if (result.status == SandboxResult::Finished)
        result.exitCode = int(statistics.exitCode);
    // llround rounds halves away from zero, so 1.2345 s becomes 1234.5 and then 1235 ms.
    result.wallTimeMs = int(std::llround(statistics.seconds * 1000.0));
    result.timeMs = statistics.cpuSeconds >= 0 ? int(std::llround(statistics.cpuSeconds * 1000.0))
                                               : result.wallTimeMs;
    // The cgroup's peak covers the whole process tree, so it replaces progrun's figure whenever
    // the cgroup's peak is known.
    result.peakMemoryBytes = report.cgroupPeakKnown ? report.cgroupPeakBytes : statistics.peakBytes;
    result.endedAtNs = statistics.endedAtNs;
    result.signal = statistics.signal;
    return result;
}

} // namespace RunVerdict
