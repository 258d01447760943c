/*
 * Maps the run's flags and the program's exit code to one outcome, its status text and the
 * runner's exit status.
 */
#include "runoutcome.h"

RunOutcome RunOutcome::decide(bool memoryExceeded, bool timeExceeded, bool crashed,
                              int programExitCode)
{
    if (memoryExceeded)
        return RunOutcome(MemoryLimitExceeded, MemoryLimitCode);
    if (timeExceeded)
        return RunOutcome(TimeLimitExceeded, TimeLimitCode);
    if (crashed)
        return RunOutcome(Crashed, CrashCode);
    return RunOutcome(FinishedNormally, programExitCode);
}

const char* RunOutcome::statusText() const
{
    switch (m_kind) {
    case MemoryLimitExceeded:
        return "Memory limit exceeded";
    case TimeLimitExceeded:
        return "Time limit exceeded";
    case Crashed:
        return "Process crashed";
    case FinishedNormally:
        break;
    }
    return "Process finished normally";
}

int RunOutcome::runnerExitStatus() const
{
    switch (m_kind) {
    case MemoryLimitExceeded:
        return MemoryLimitStatus;
    case TimeLimitExceeded:
        return TimeLimitStatus;
    case Crashed:
        return CrashStatus;
    case FinishedNormally:
        break;
    }
    // Only the low 8 bits survive as a process status, so an exit code of 256 gives 0 and -1 gives
    // 255; exitCode keeps the full value.
    return m_exitCode & 0xff;
}
