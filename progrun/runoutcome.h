#ifndef PROGRUN_RUNOUTCOME_H
#define PROGRUN_RUNOUTCOME_H

#include <cstdint>

// What became of one run: the status text, the 32-bit exit code that the
// judging program reads from the messages and the statistics file, and the
// runner's own exit status.
//
// A process exit status keeps only 8 bits here, so the three 0x8000000x
// codes cannot be the runner's exit status; they map to 201..203, which
// stay clear of the runner's own 0, 1 and 2 and of the 128+signal range
// that shells use.
class RunOutcome
{
public:
    enum Kind { MemoryLimitExceeded, TimeLimitExceeded, Crashed, FinishedNormally };

    enum : std::int32_t {
        TimeLimitCode = std::int32_t(0x80000001u),
        MemoryLimitCode = std::int32_t(0x80000002u),
        CrashCode = std::int32_t(0x80000003u)
    };
    enum : int { TimeLimitStatus = 201, MemoryLimitStatus = 202, CrashStatus = 203 };

    // The first matching condition wins: memory, then time, then crash.
    static RunOutcome decide(bool memoryExceeded, bool timeExceeded, bool crashed,
                             int programExitCode);

    Kind kind() const { return m_kind; }
    const char* statusText() const;
    std::int32_t exitCode() const { return m_exitCode; }
    int runnerExitStatus() const;

private:
    RunOutcome(Kind kind, std::int32_t exitCode)
        : m_kind(kind),
          m_exitCode(exitCode)
    {
    }

    Kind m_kind;
    std::int32_t m_exitCode;
};

#endif // PROGRUN_RUNOUTCOME_H
