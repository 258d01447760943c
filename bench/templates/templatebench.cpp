// Times how long a status-list-like page takes to fill: one loop with about
// ten variables and a few conditions per row, the way a page controller fills
// it (loop first, then the numbered fields of every row, then page-wide
// values). Prints the median of several runs per row count, for Template
// (which fills through its compiled form) and for the passes over the whole
// text that it falls back to (TemplatePasses).

#include "template.h"
#include "templatepasses.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <QFile>

#include <algorithm>
#include <ctime>
#include <vector>

using tarnvik::Template;
using tarnvik::TemplatePasses;

namespace {

// The loop named status carries twelve row variables and two row conditions, written as
// status.name. fillOnce sets them per row as status<i>.name. The page-wide admin condition sits
// inside every row, and the {else status} branch covers a loop of zero rows.
const QString statusPage = QStringLiteral(
    "<!DOCTYPE html>\n<html><head><title>{title}</title></head><body>\n"
    "{if loggedIn}<p>Logged in as {userName}</p>{else loggedIn}<p><a href=\"/login\">Log in</a></p>"
    "{end loggedIn}\n"
    "<table class=\"status\">\n<tr><th>Run</th><th>User</th><th>Problem</th><th>Result</th>"
    "<th>Score</th><th>Time</th><th>Memory</th><th>Language</th><th>Length</th><th>Submitted</th>"
    "</tr>\n"
    "{loop status}<tr class=\"{status.parity}\">"
    "<td>{status.runId}</td>"
    "<td><a href=\"/user?name={status.user}\">{status.user}</a></td>"
    "<td><a href=\"/problem?id={status.problem}\">{status.problem}</a></td>"
    "<td style=\"color:{status.resultColor}\">{status.result}</td>"
    "<td>{if status.judged}{status.score}{else status.judged}-{end status.judged}</td>"
    "<td>{status.time} ms</td><td>{status.memory} KB</td>"
    "<td>{if status.viewable}<a href=\"/showprog?id={status.runId}\">{status.language}</a>"
    "{else status.viewable}{status.language}{end status.viewable}</td>"
    "<td>{status.length} B</td><td>{status.submitted}</td>"
    "{if admin}<td><a href=\"/rejudge?id={status.runId}\">rejudge</a></td>{end admin}"
    "</tr>\n{else status}<tr><td colspan=\"10\">No submissions yet.</td></tr>\n{end status}"
    "</table>\n{if hasPrevious}<a href=\"/status?top={previousTop}\">Previous</a>{end hasPrevious}\n"
    "{if hasNext}<a href=\"/status?top={nextTop}\">Next</a>{end hasNext}\n</body></html>\n");

// Milliseconds spent in each phase of one fill; total() is their sum.
struct Timing
{
    double loop = 0;
    double rowVariables = 0;
    double rowConditions = 0;
    double pageWide = 0;
    double finalText = 0;
    double total() const { return loop + rowVariables + rowConditions + pageWide + finalText; }
};

double millisecondsSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Engine must offer a constructor taking the text and a name, plus loop, setVariable, setCondition
// and text(); both Template and TemplatePasses are filled through it.
template<typename Engine>
Timing fillOnce(int rows, int* pageSize)
{
    static const QStringList results{"Accepted", "Wrong Answer", "Time Limit Exceeded",
                                     "Compile Error"};
    Engine page(statusPage, "status");
    Timing timing;
    QElapsedTimer timer;

    timer.start();
    // The loop count is set before any row field, since the row fields are addressed by number.
    page.loop("status", rows);
    timing.loop = millisecondsSince(timer);

    for (int i = 0; i < rows; ++i) {
        // The row prefix is built before the timer starts, so it is not timed, e.g. row 3 gives
        // "status3.".
        const QString item = "status" + QString::number(i) + '.';
        timer.start();
        // Values cycle with i. For example, i = 4 gives even, runId 100004, user contestant4,
        // resultColor green, result Accepted and language C++.
        page.setVariable(item + "parity", i % 2 ? "odd" : "even");
        page.setVariable(item + "runId", QString::number(100000 + i));
        page.setVariable(item + "user", "contestant" + QString::number(i % 37));
        page.setVariable(item + "problem", QString::number(1000 + i % 12));
        page.setVariable(item + "resultColor", i % 4 ? "red" : "green");
        page.setVariable(item + "result", results.at(i % results.size()));
        page.setVariable(item + "score", QString::number(i % 101));
        page.setVariable(item + "time", QString::number(i % 1000));
        page.setVariable(item + "memory", QString::number(1024 + i));
        page.setVariable(item + "language", i % 3 ? "C++" : "Pascal");
        page.setVariable(item + "length", QString::number(512 + i % 2000));
        page.setVariable(item + "submitted", "2024-06-07 12:34:56");
        timing.rowVariables += millisecondsSince(timer);

        timer.start();
        // judged is false on every fifth row (0, 5, 10, ...), and viewable is true on every
        // seventh (0, 7, 14, ...).
        page.setCondition(item + "judged", i % 5 != 0);
        page.setCondition(item + "viewable", i % 7 == 0);
        timing.rowConditions += millisecondsSince(timer);
    }

    // Page-wide values come after all rows, the order a page controller uses.
    timer.start();
    page.setCondition("admin", true);
    page.setCondition("loggedIn", true);
    page.setCondition("hasPrevious", false);
    page.setCondition("hasNext", true);
    page.setVariable("userName", "contestant1");
    page.setVariable("title", "Status");
    page.setVariable("nextTop", QString::number(100000 + rows));
    timing.pageWide = millisecondsSince(timer);

    // The page as the controller writes it out.
    timer.start();
    *pageSize = page.text().size();
    // Times producing the final text; pageSize receives its length in characters.
    timing.finalText = millisecondsSince(timer);
    return timing;
}

// The machine is shared: the load tells how far wall-clock figures are inflated.
QString loadAverage()
{
    // On Linux the first three fields are the 1-, 5- and 15-minute load averages; "unknown" is
    // returned where the file cannot be read.
    QFile file("/proc/loadavg");
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return QString::fromLatin1(file.readAll()).section(' ', 0, 2);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template<typename Engine>
void printTable(QTextStream& out, const char* title, int runs)
{
    out << title << "\n";
    // A field width stays in force for every later insert until it is reset to 0, so every header
    // after the first takes width 12.
    out << qSetFieldWidth(7) << "rows" << qSetFieldWidth(12) << "page chars"
        << "loop"
        << "row vars"
        << "row conds"
        << "page-wide"
        << "page text"
        << "total"
        << "per row"
        << "cpu total" << qSetFieldWidth(0) << "\n";

    // Each row count is filled runs times and every column shows its median. The page size comes
    // from the last run. The per-row figure is the median total divided by the row count.
    for (const int rows : {10, 100, 300, 1000}) {
        std::vector<double> loop, vars, conds, page, text, total, cpu;
        int pageSize = 0;
        for (int run = 0; run < runs; ++run) {
            const std::clock_t cpuStart = std::clock();
            const Timing t = fillOnce<Engine>(rows, &pageSize);
            // std::clock measures process CPU time, converted here to milliseconds, next to the
            // wall-clock phases.
            cpu.push_back(double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC);
            loop.push_back(t.loop);
            vars.push_back(t.rowVariables);
            conds.push_back(t.rowConditions);
            page.push_back(t.pageWide);
            text.push_back(t.finalText);
            total.push_back(t.total());
        }
        out << qSetFieldWidth(7) << rows << qSetFieldWidth(12) << pageSize << Qt::fixed
            << qSetRealNumberPrecision(2) << median(loop) << median(vars) << median(conds)
            << median(page) << median(text) << median(total) << median(total) / rows << median(cpu)
            << qSetFieldWidth(0) << "\n";
    }
    out << "\n";
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = 5;
    QTextStream out(stdout);
    out << "Filling a status-like page (12 variables and 2 conditions per row, page-wide\n"
        << "condition inside every row); median of " << runs << " runs, milliseconds.\n"
        << "cpu total is the process CPU time of one fill. Load average at start: " << loadAverage()
        << "\n\n";
    // "compiled" or "passes" as the argument prints only that table.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // The argument "passes" skips the compiled table and "compiled" skips the passes table; any
    // other argument, or none, prints both.
    if (only != QLatin1String("passes"))
        printTable<Template>(out, "Template (compiled form, as the pages fill)", runs);
    if (only != QLatin1String("compiled"))
        printTable<TemplatePasses>(out, "TemplatePasses (a pass over the whole text per operation)",
                                   runs);
    return 0;
}
