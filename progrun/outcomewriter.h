#ifndef PROGRUN_OUTCOMEWRITER_H
#define PROGRUN_OUTCOMEWRITER_H

#include "runoutcome.h"

#include <cstdint>
#include <string>

// Reports a finished run: the closing messages, the two summary lines on
// standard output and the optional six-line statistics file. A run under
// --cpu adds a third summary line, and a seventh line to the file, with the
// CPU time: " cpu time: 0.123000 sec".
class OutcomeWriter
{
public:
    // cpuMs: the CPU time to report, negative for none.
    OutcomeWriter(const RunOutcome& outcome, std::int64_t elapsedMs, std::uint64_t peakKB,
                  unsigned limitKB, std::int64_t cpuMs = -1);

    void writeMessages() const;
    void writeSummary() const;
    // False when the file cannot be written; the caller stays silent about it.
    bool writeStatsFile(const std::string& path) const;

private:
    std::string timeLine() const;
    std::string memoryLine() const;
    // The figure lines, each ended by a newline.
    std::string figures() const;

    RunOutcome m_outcome;
    std::int64_t m_elapsedMs;
    std::uint64_t m_peakKB;
    unsigned m_limitKB;
    std::int64_t m_cpuMs;
};

#endif // PROGRUN_OUTCOMEWRITER_H
