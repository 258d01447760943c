#ifndef PROGRUN_PROGRAMRUNNER_H
#define PROGRUN_PROGRAMRUNNER_H

#include "childprocess.h"
#include "runneroptions.h"

#include <cstdint>

// Runs one program under the limits of the options and reports the outcome.
//
// States: idle -> started (or refused) -> running, watched by samples of the
// whole process tree (ProcessTree) and by the time limit -> finished. One
// thread waits in ppoll for the child's end or the next due event, so a
// program that ends is reported at once.
//
// Memory is the program's and every process's it starts: the sum of their
// peak resident sizes, sampled every 50 ms (every 5 ms with --cpu), and at
// the end the kernel's account of every process that ended (so a peak
// between two samples counts too).
//
// Time: by default the elapsed time from the start. With --cpu, the CPU
// time (user and system) of the program and everything it starts, checked
// at every sample and decided once more from the kernel's exact account at
// the end; the elapsed time is then only a guard against a program that
// sleeps or waits (twice the limit plus one second), and a stop is a kill
// at once. Without --cpu a limit stops the program with a termination
// request, up to one second's grace, then a kill. Either way, whatever the
// program left running is killed and reaped before the report, and the
// limit flags decide the status.
class ProgramRunner
{
public:
    explicit ProgramRunner(const RunnerOptions& options);

    // Runs the program to its end and reports it. Returns the runner's exit
    // status: the outcome's, or 2 when the program could not be started
    // (the reason has then been reported).
    int run();

private:
    bool start();
    void startMonitors();
    void watch();
    int finish();

    void onSampleTick();
    void onTimeLimit();
    // Whether the program used a tenth of a core or more over about the last
    // second: computing, if slowly, rather than sleeping or waiting.
    bool keepsComputing(std::int64_t now) const;
    // Records a sample of the process tree; true when a limit is exceeded.
    bool sampleTree();
    void recordPeak(std::uint64_t kb);
    void recordCpu(std::int64_t cpuNs);
    void stopProgram();
    std::int64_t sampleIntervalNs() const;

    const RunnerOptions m_options;
    ChildProcess m_child;
    std::int64_t m_startNs = 0;
    std::int64_t m_nextSampleNs = -1;
    std::int64_t m_deadlineNs = -1;
    std::int64_t m_capNs = -1;
    std::int64_t m_stoppedAtNs = -1; // when a limit stopped the program
    // The CPU time at the start of the current and of the last rate window.
    std::int64_t m_windowStartNs = 0;
    std::int64_t m_windowStartCpuNs = 0;
    std::int64_t m_lastWindowRate = 0; // CPU ns per second of the last window
    std::uint64_t m_peakKB = 0;
    std::uint64_t m_runnerPeakKB = 0;
    std::int64_t m_cpuNs = 0;
    bool m_memoryExceeded = false;
    bool m_timeExceeded = false;
};

#endif // PROGRUN_PROGRAMRUNNER_H
