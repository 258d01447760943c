/*
 * Reports a finished run three ways from the same RunOutcome and Figures. writeMessages sends four
 * lines through MessageText to standard error, and writeSummary writes the figure lines to
 * standard output. writeStatsFile writes those four lines followed by the figures into a file.
 * figures() always builds the time and memory lines, and adds the CPU, end and signal lines only
 * when their value is not negative.
 */
#include "outcomewriter.h"

#include "messagetext.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char completeLine[] = "Program execution complete";
const char separatorLine[] = "------------------------";

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        // An interrupted write is retried; any other error or a zero-length write gives up and
        // returns false.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += size_t(written);
    }
    return true;
}

} // namespace

OutcomeWriter::OutcomeWriter(const RunOutcome& outcome, const Figures& figures)
    : m_outcome(outcome),
      m_figures(figures)
{
}

void OutcomeWriter::writeMessages() const
{
    MessageText::write(completeLine);
    MessageText::write(std::string("Status: ") + MessageText::quoted(m_outcome.statusText()));
    MessageText::write("Exit code: " + std::to_string(m_outcome.exitCode()));
    MessageText::write(separatorLine);
}

void OutcomeWriter::writeSummary() const
{
    writeAll(STDOUT_FILENO, figures());
}

bool OutcomeWriter::writeStatsFile(const std::string& path) const
{
    // The 0666 mode is reduced by the umask; O_TRUNC replaces any earlier file at this path.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // The file holds the status text bare, while the stderr message quotes and escapes it.
    const std::string text = std::string(completeLine) + '\n' + "Status: " + m_outcome.statusText()
                             + '\n' + "Exit code: " + std::to_string(m_outcome.exitCode()) + '\n'
                             + separatorLine + '\n' + figures();
    const bool written = writeAll(fd, text);
    // The file counts as written only when both the writes and the close succeeded.
    return ::close(fd) == 0 && written;
}

std::string OutcomeWriter::figures() const
{
    std::string text = timeLine() + '\n' + memoryLine() + '\n';
    char line[64];
    if (m_figures.cpuMs >= 0) {
        std::snprintf(line, sizeof line, " cpu time: %.6f sec\n", double(m_figures.cpuMs) / 1000.0);
        text += line;
    }
    if (m_figures.endedAtNs >= 0) {
        // An endedAtNs of 1234567890123 splits into 1234 seconds and 567890123 ns, of which the
        // microseconds 567890 are printed, giving "1234.567890".
        std::snprintf(line, sizeof line, " ended at: %lld.%06lld sec\n",
                      static_cast<long long>(m_figures.endedAtNs / 1000000000),
                      static_cast<long long>(m_figures.endedAtNs % 1000000000 / 1000));
        text += line;
    }
    if (m_figures.signal >= 0) {
        std::snprintf(line, sizeof line, " signal: %d\n", m_figures.signal);
        text += line;
    }
    return text;
}

std::string OutcomeWriter::timeLine() const
{
    char line[64];
    std::snprintf(line, sizeof line, " time passed: %.6f sec",
                  double(m_figures.elapsedMs) / 1000.0);
    return line;
}

std::string OutcomeWriter::memoryLine() const
{
    // 64-bit byte figures: a limit of 4194304 KB or more does not fit in 32 bits.
    char line[96];
    std::snprintf(line, sizeof line, " peak memory: %llu of %llu bytes",
                  static_cast<unsigned long long>(m_figures.peakKB) * 1024ull,
                  static_cast<unsigned long long>(m_figures.limitKB) * 1024ull);
    return line;
}
