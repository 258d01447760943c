#ifndef PROGRUN_OUTCOMEWRITER_H
#define PROGRUN_OUTCOMEWRITER_H

#include "runoutcome.h"

#include <cstdint>
#include <string>

// Reports a finished run: the closing messages, the two summary lines on
// standard output and the optional six-line statistics file. A run under
// --cpu adds three lines to both: the CPU time, when the program ended on
// the machine's monotonic clock (in seconds since boot, the same for every
// process of the machine, which orders the ends of runs side by side), and
// the signal that ended it (0: none, it ended by itself):
//
//  cpu time: 0.123000 sec
//  ended at: 1234.567890 sec
//  signal: 13
class OutcomeWriter
{
public:
    struct Figures
    {
        std::int64_t elapsedMs = 0;
        std::uint64_t peakKB = 0;
        unsigned limitKB = 0;
        // --cpu only, negative otherwise.
        std::int64_t cpuMs = -1;
        std::int64_t endedAtNs = -1;
        int signal = -1;
    };

    OutcomeWriter(const RunOutcome& outcome, const Figures& figures);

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
    Figures m_figures;
};

#endif // PROGRUN_OUTCOMEWRITER_H
