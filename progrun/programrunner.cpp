#include "programrunner.h"

#include "kernelaccount.h"
#include "messagetext.h"
#include "outcomewriter.h"
#include "processtree.h"
#include "redirections.h"
#include "runoutcome.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t nsPerMs = 1000000;
constexpr std::int64_t sampleIntervalMs = 50;
// With --cpu every few milliseconds: the CPU time decides, and a child
// that holds memory only for a moment should still be seen.
constexpr std::int64_t cpuSampleIntervalMs = 5;
// The elapsed-time guard of --cpu spares a program that computes at least
// this share of a core, measured over windows of a second.
constexpr std::int64_t rateWindowNs = 1000 * 1000000LL;
constexpr std::int64_t computingShare = 10; // one tenth
constexpr std::int64_t terminateGraceNs = 1000 * nsPerMs;

std::string currentDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    return ::getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string();
}

// An absolute path: a bare name would otherwise be looked up in PATH and
// could start some other program than the file that was checked.
std::string absolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    const std::string directory = currentDirectory();
    return directory.empty() ? "./" + path : directory + '/' + path;
}

// The path without "." and ".." components or doubled slashes, as the
// program has always seen its own name in argv[0].
std::string cleanPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t slash = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, slash - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = slash + 1;
    }
    std::string clean;
    for (const std::string& part : parts)
        clean += '/' + part;
    return clean.empty() ? "/" : clean;
}

} // namespace

ProgramRunner::ProgramRunner(const RunnerOptions& options)
    : m_options(options)
{
}

int ProgramRunner::run()
{
    if (!start())
        return 2;
    startMonitors();
    watch();
    return finish();
}

std::int64_t ProgramRunner::sampleIntervalNs() const
{
    return (m_options.cpuTime() ? cpuSampleIntervalMs : sampleIntervalMs) * nsPerMs;
}

bool ProgramRunner::start()
{
    const std::string& program = m_options.program();
    struct stat status
    {};
    if (::stat(program.c_str(), &status) != 0) {
        MessageText::write("Program not found: " + MessageText::quoted(program));
        return false;
    }

    std::string error;
    Redirections streams;
    if (!streams.open(m_options, &error)) {
        MessageText::write("Failed to start process: " + MessageText::quoted(error));
        return false;
    }
    const std::string path = absolutePath(program);
    std::vector<std::string> argv{cleanPath(path)};
    argv.insert(argv.end(), m_options.arguments().begin(), m_options.arguments().end());
    m_startNs = ChildProcess::monotonicNs();
    ChildProcess::Options spawn;
    std::copy(streams.streams(), streams.streams() + 3, spawn.streams);
    spawn.cgroupProcsFd = m_options.cgroupProcsFd();
    spawn.ignoreBrokenPipe = m_options.ignoreBrokenPipe();
    if (!m_child.start(path, argv, spawn, &error)) {
        MessageText::write("Failed to start process: " + MessageText::quoted(error));
        return false;
    }
    // The program holds its streams now; the runner's own copies would keep
    // a pipe open after the program has ended.
    if (m_options.outputFd() >= 0)
        ::close(m_options.outputFd());
    if (m_options.inputPath().empty()) {
        const int nowhere = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (nowhere >= 0 && nowhere != STDIN_FILENO) {
            ::dup2(nowhere, STDIN_FILENO);
            ::close(nowhere);
        }
    }
    // Taken once the program has replaced its share of the runner's memory:
    // the kernel's account of the program includes the runner's size at
    // that moment, and this figure is at least that.
    m_runnerPeakKB = KernelAccount::ownPeakKB();
    return true;
}

void ProgramRunner::startMonitors()
{
    // The first sample catches a program that is over the limit before the
    // first tick; stopping it is left to the tick.
    sampleTree();
    const std::int64_t now = ChildProcess::monotonicNs();
    m_nextSampleNs = now + sampleIntervalNs();
    m_windowStartNs = now;
    if (m_options.timeLimitMs() >= 0) {
        const std::int64_t limitMs =
            m_options.cpuTime() ? m_options.wallGuardMs() : m_options.timeLimitMs();
        m_deadlineNs = now + limitMs * nsPerMs;
        if (m_options.cpuTime())
            m_capNs = now + m_options.wallCapMs() * nsPerMs;
    }
}

void ProgramRunner::watch()
{
    while (!m_child.hasExited() && m_child.stopSignal() == 0) {
        const std::int64_t now = ChildProcess::monotonicNs();
        if (m_nextSampleNs >= 0 && now >= m_nextSampleNs) {
            onSampleTick();
            continue;
        }
        if (m_deadlineNs >= 0 && now >= m_deadlineNs) {
            onTimeLimit();
            continue;
        }
        std::int64_t wake = m_nextSampleNs;
        if (m_deadlineNs >= 0)
            wake = wake < 0 ? m_deadlineNs : std::min(wake, m_deadlineNs);
        m_child.waitUntil(wake);
    }
}

void ProgramRunner::onSampleTick()
{
    m_nextSampleNs = ChildProcess::monotonicNs() + sampleIntervalNs();
    const bool memoryWasExceeded = m_memoryExceeded;
    if (m_child.hasExited() || !sampleTree())
        return;
    if (m_memoryExceeded && !memoryWasExceeded)
        MessageText::write("Memory limit exceeded. Terminating process.");
    m_nextSampleNs = -1;
    stopProgram();
}

void ProgramRunner::onTimeLimit()
{
    const std::int64_t now = ChildProcess::monotonicNs();
    if (m_options.cpuTime() && now < m_capNs && keepsComputing(now)) {
        // Slowed down by a busy machine, not asleep: its CPU time decides.
        m_deadlineNs = now + sampleIntervalNs();
        return;
    }
    m_deadlineNs = -1;
    if (m_child.hasExited())
        return;
    m_timeExceeded = true;
    stopProgram();
}

bool ProgramRunner::keepsComputing(std::int64_t now) const
{
    const std::int64_t elapsed = now - m_windowStartNs;
    const std::int64_t current =
        elapsed > 0 ? (m_cpuNs - m_windowStartCpuNs) * 1000000000 / elapsed : 0;
    const std::int64_t rate = elapsed >= rateWindowNs / 2 ? current : m_lastWindowRate;
    return rate * computingShare >= 1000000000;
}

bool ProgramRunner::sampleTree()
{
    const ProcessTree::Sample sample = ProcessTree::sample();
    if (sample.processes == 0)
        return false;
    recordPeak(sample.memoryKB);
    recordCpu(sample.cpuNs + KernelAccount::reapedCpuNs());
    const std::int64_t now = ChildProcess::monotonicNs();
    if (now - m_windowStartNs >= rateWindowNs) {
        m_lastWindowRate = (m_cpuNs - m_windowStartCpuNs) * 1000000000 / (now - m_windowStartNs);
        m_windowStartNs = now;
        m_windowStartCpuNs = m_cpuNs;
    }
    return m_memoryExceeded || m_timeExceeded;
}

void ProgramRunner::recordPeak(std::uint64_t kb)
{
    m_peakKB = std::max(m_peakKB, kb);
    const unsigned limit = m_options.memoryLimitKB();
    if (limit != 0 && m_peakKB > limit)
        m_memoryExceeded = true;
}

void ProgramRunner::recordCpu(std::int64_t cpuNs)
{
    m_cpuNs = std::max(m_cpuNs, cpuNs);
    const int limitMs = m_options.timeLimitMs();
    if (m_options.cpuTime() && limitMs >= 0 && m_cpuNs > std::int64_t(limitMs) * nsPerMs)
        m_timeExceeded = true;
}

void ProgramRunner::stopProgram()
{
    // The run ended when a limit stopped it, not when its end was collected.
    if (m_stoppedAtNs < 0)
        m_stoppedAtNs = ChildProcess::monotonicNs();
    if (m_options.cpuTime()) {
        m_child.killRemaining();
        return;
    }
    m_child.terminate();
    if (!m_child.waitUntil(ChildProcess::monotonicNs() + terminateGraceNs))
        m_child.kill();
}

int ProgramRunner::finish()
{
    const std::int64_t elapsedMs = (ChildProcess::monotonicNs() - m_startNs) / nsPerMs;
    // Whatever the program left running goes now, so that the kernel's
    // account below covers every process of the run.
    m_child.killRemaining();
    if (m_child.stopSignal() != 0) {
        // The runner itself was asked to stop: no report, the same end.
        ::signal(m_child.stopSignal(), SIG_DFL);
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, m_child.stopSignal());
        sigprocmask(SIG_UNBLOCK, &stop, nullptr);
        ::raise(m_child.stopSignal());
        return 128 + m_child.stopSignal();
    }

    // The kernel's account of the reaped processes also covers what happened
    // after the last sample, e.g. a program that allocated and ended between
    // two ticks. It includes the program's moments before exec, when it
    // shared the runner's memory, so only a figure above the runner's own
    // size can be the program's.
    const std::uint64_t reapedKB = KernelAccount::reapedPeakKB();
    if (reapedKB > m_runnerPeakKB)
        recordPeak(reapedKB);
    recordCpu(KernelAccount::reapedCpuNs());

    const RunOutcome outcome =
        RunOutcome::decide(m_memoryExceeded, m_timeExceeded, m_child.crashed(), m_child.exitCode());
    OutcomeWriter::Figures figures;
    figures.elapsedMs = elapsedMs;
    figures.peakKB = m_peakKB;
    figures.limitKB = m_options.memoryLimitKB();
    if (m_options.cpuTime()) {
        figures.cpuMs = m_cpuNs / 1000000;
        const std::int64_t exited = m_child.exitedAtNs();
        figures.endedAtNs =
            m_stoppedAtNs >= 0 && (exited < 0 || m_stoppedAtNs < exited) ? m_stoppedAtNs : exited;
        figures.signal = m_child.signal();
    }
    const OutcomeWriter writer(outcome, figures);
    writer.writeMessages();
    writer.writeSummary();
    if (!m_options.statsPath().empty())
        writer.writeStatsFile(m_options.statsPath());
    return outcome.runnerExitStatus();
}
