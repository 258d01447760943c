#ifndef PROGRUN_OUTCOMEWRITER_H
#define PROGRUN_OUTCOMEWRITER_H

#include "runoutcome.h"

#include <cstdint>
#include <string>

// Reports a finished run: the closing messages, the two summary lines on
// standard output and the optional six-line statistics file.
class OutcomeWriter
{
public:
    OutcomeWriter(const RunOutcome& outcome, std::int64_t elapsedMs, std::uint64_t peakKB,
                  unsigned limitKB);

    void writeMessages() const;
    void writeSummary() const;
    // False when the file cannot be written; the caller stays silent about it.
    bool writeStatsFile(const std::string& path) const;

private:
    std::string timeLine() const;
    std::string memoryLine() const;

    RunOutcome m_outcome;
    std::int64_t m_elapsedMs;
    std::uint64_t m_peakKB;
    unsigned m_limitKB;
};

#endif // PROGRUN_OUTCOMEWRITER_H
