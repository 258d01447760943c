#include "outcomewriter.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

const char completeLine[] = "Program execution complete";
const char separatorLine[] = "------------------------";

} // namespace

OutcomeWriter::OutcomeWriter(const RunOutcome& outcome, qint64 elapsedMs, quint64 peakKB,
                             quint32 limitKB)
    : m_outcome(outcome),
      m_elapsedMs(elapsedMs),
      m_peakKB(peakKB),
      m_limitKB(limitKB)
{
}

void OutcomeWriter::writeMessages() const
{
    qDebug() << completeLine;
    qDebug() << "Status:" << m_outcome.statusText();
    qDebug() << "Exit code:" << m_outcome.exitCode();
    qDebug() << separatorLine;
}

void OutcomeWriter::writeSummary() const
{
    const QByteArray text =
        (timeLine() + QLatin1Char('\n') + memoryLine() + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

bool OutcomeWriter::writeStatsFile(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << completeLine << '\n'
        << "Status: " << m_outcome.statusText() << '\n'
        << "Exit code: " << m_outcome.exitCode() << '\n'
        << separatorLine << '\n'
        << timeLine() << '\n'
        << memoryLine() << '\n';
    out.flush();
    return out.status() == QTextStream::Ok;
}

QString OutcomeWriter::timeLine() const
{
    return QString::asprintf(" time passed: %.6f sec", double(m_elapsedMs) / 1000.0);
}

QString OutcomeWriter::memoryLine() const
{
    // 64-bit byte figures: a limit of 4194304 KB or more does not fit in 32 bits.
    return QString::asprintf(" peak memory: %llu of %llu bytes",
                             static_cast<unsigned long long>(m_peakKB) * 1024ull,
                             static_cast<unsigned long long>(m_limitKB) * 1024ull);
}
