#include "programrunner.h"

#include "outcomewriter.h"
#include "runoutcome.h"

#include <QDebug>
#include <QFileInfo>

namespace {

constexpr int startWaitMs = 30000;
constexpr int memoryIntervalMs = 50;
constexpr int terminateGraceMs = 1000;

} // namespace

ProgramRunner::ProgramRunner(const RunnerOptions& options, QObject* parent)
    : QObject(parent),
      m_options(options)
{
    m_memoryTimer.setInterval(memoryIntervalMs);
    connect(&m_memoryTimer, &QTimer::timeout, this, &ProgramRunner::onMemoryTick);

    // A coarse timer may fire a few percent early, which would cut a program
    // short of its limit.
    m_timeLimitTimer.setSingleShot(true);
    m_timeLimitTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_timeLimitTimer, &QTimer::timeout, this, &ProgramRunner::onTimeLimit);

    connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &ProgramRunner::onProcessFinished);
}

bool ProgramRunner::start()
{
    const QFileInfo program(m_options.program());
    if (!program.exists()) {
        qCritical() << "Program not found:" << m_options.program();
        return false;
    }

    setUpChannels();
    m_runnerPeakKB = MemoryProbe::ownPeakKB();

    m_clock.start();
    // An absolute path: a bare name would otherwise be looked up in PATH and
    // could start some other program than the file that was checked.
    m_process.start(program.absoluteFilePath(), m_options.arguments(), QIODevice::ReadWrite);
    if (!m_process.waitForStarted(startWaitMs)) {
        qCritical() << "Failed to start process:" << m_process.errorString();
        return false;
    }

    startMonitors();
    return true;
}

void ProgramRunner::setUpChannels()
{
    const QString& input = m_options.inputPath();
    if (!input.isEmpty() && QFileInfo::exists(input))
        m_process.setStandardInputFile(input);
    else
        m_process.setInputChannelMode(QProcess::ForwardedInputChannel);

    // Output nobody asked for goes to the null device: kept in a pipe it
    // would pile up in the runner's memory.
    const QString& output = m_options.outputPath();
    m_process.setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
    const QString& error = m_options.errorPath();
    m_process.setStandardErrorFile(error.isEmpty() ? QProcess::nullDevice() : error);
}

void ProgramRunner::startMonitors()
{
    m_probe.reset(new MemoryProbe(m_process.processId()));
    // The first sample catches a program that is over the limit before the
    // first tick; stopping it is left to the tick.
    sampleMemory();
    m_memoryTimer.start();

    if (m_options.timeLimitMs() >= 0)
        m_timeLimitTimer.start(m_options.timeLimitMs());
}

bool ProgramRunner::sampleMemory()
{
    quint64 kb = 0;
    if (!m_probe->sampleKB(&kb))
        return false;
    recordPeak(kb);
    return m_memoryExceeded;
}

void ProgramRunner::recordPeak(quint64 kb)
{
    m_peakKB = qMax(m_peakKB, kb);
    const quint32 limit = m_options.memoryLimitKB();
    if (limit != 0 && m_peakKB > limit)
        m_memoryExceeded = true;
}

void ProgramRunner::onMemoryTick()
{
    if (m_process.state() == QProcess::Running) {
        if (!sampleMemory())
            return;
        qDebug() << "Memory limit exceeded. Terminating process.";
        stopProgram();
    }
    m_memoryTimer.stop();
}

void ProgramRunner::onTimeLimit()
{
    if (m_process.state() != QProcess::Running)
        return;
    m_timeExceeded = true;
    stopProgram();
}

void ProgramRunner::stopProgram()
{
    m_process.terminate();
    if (!m_process.waitForFinished(terminateGraceMs))
        m_process.kill();
}

void ProgramRunner::onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    m_timeLimitTimer.stop();
    m_memoryTimer.stop();
    const qint64 elapsedMs = m_clock.elapsed();

    // The kernel's account of the reaped program also covers what happened
    // after the last sample, e.g. a program that allocated and ended between
    // two ticks. It includes the program's moments as a forked copy of the
    // runner, though, so only a figure above the runner's own size can be the
    // program's.
    const quint64 reapedKB = MemoryProbe::reapedChildrenPeakKB();
    if (reapedKB > m_runnerPeakKB)
        recordPeak(reapedKB);

    const RunOutcome outcome = RunOutcome::decide(m_memoryExceeded, m_timeExceeded,
                                                  exitStatus == QProcess::CrashExit, exitCode);
    const OutcomeWriter writer(outcome, elapsedMs, m_peakKB, m_options.memoryLimitKB());
    writer.writeMessages();
    writer.writeSummary();
    if (!m_options.statsPath().isEmpty())
        writer.writeStatsFile(m_options.statsPath());

    emit finished(outcome.runnerExitStatus());
}
