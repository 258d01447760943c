#ifndef PROGRUN_PROGRAMRUNNER_H
#define PROGRUN_PROGRAMRUNNER_H

#include "childprocess.h"
#include "memoryprobe.h"
#include "runneroptions.h"

#include <cstdint>
#include <memory>

// Runs one program under the limits of the options and reports the outcome.
//
// States: idle -> started (or refused) -> running, watched by memory samples
// every 50 ms and by the time limit -> finished. One thread waits in ppoll
// for the child's end or the next due event, so a program that ends is
// reported at once. Either limit stops the program the same way
// (termination request, up to one second's grace, kill); its end is then
// collected like any other and the limit flags decide the status.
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

    void onMemoryTick();
    void onTimeLimit();
    // Records a sample; true when the peak so far is over the limit.
    bool sampleMemory();
    void recordPeak(std::uint64_t kb);
    void stopProgram();

    const RunnerOptions m_options;
    ChildProcess m_child;
    std::unique_ptr<MemoryProbe> m_probe;
    std::int64_t m_startNs = 0;
    std::int64_t m_nextSampleNs = -1;
    std::int64_t m_deadlineNs = -1;
    std::uint64_t m_peakKB = 0;
    std::uint64_t m_runnerPeakKB = 0;
    bool m_memoryExceeded = false;
    bool m_timeExceeded = false;
};

#endif // PROGRUN_PROGRAMRUNNER_H
