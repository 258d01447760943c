#ifndef PROGRUN_OUTCOMEWRITER_H
#define PROGRUN_OUTCOMEWRITER_H

#include "runoutcome.h"

#include <QString>

// Reports a finished run: the closing debug messages, the two summary lines
// on standard output and the optional six-line statistics file.
class OutcomeWriter
{
public:
    OutcomeWriter(const RunOutcome& outcome, qint64 elapsedMs, quint64 peakKB, quint32 limitKB);

    void writeMessages() const;
    void writeSummary() const;
    // False when the file cannot be opened; the caller stays silent about it.
    bool writeStatsFile(const QString& path) const;

private:
    QString timeLine() const;
    QString memoryLine() const;

    RunOutcome m_outcome;
    qint64 m_elapsedMs;
    quint64 m_peakKB;
    quint32 m_limitKB;
};

#endif // PROGRUN_OUTCOMEWRITER_H
