/*
 * Ranks the users of one match from a list of submissions. compute sorts a copy by id and feeds
 * each submission to a Collector, which maps problems to columns, drops what falls outside the
 * window or was made by the administrator, and keeps each user's cells as ICPC tries or as best
 * scores. finish then sums each line, and compute orders the lines and gives equal ones one rank.
 * The Collector holds the rules by reference, so they must outlive it.
 */
#include "standings.h"

#include "matchmode.h"
#include "resultcode.h"

#include <QHash>

#include <algorithm>

namespace {

constexpr qint64 minuteMs = 60 * 1000;

// Stored times have whole seconds: a bound counts from its second on.
qint64 secondOf(qint64 ms)
{
    // Floors to the whole second, negative times too: 1500 gives 1000, and -1500 gives -2000,
    // because the double modulo turns C++'s remainder of -500 into 500.
    return ms - ((ms % 1000) + 1000) % 1000;
}

bool accepted(const Standings::Submission& s)
{
    return s.result == ResultCode::Accepted;
}

// What one problem's cell keeps while the submissions go by.
struct CellState
{
    Standings::Cell cell;
    bool bestAccepted = false; // modes other than 2: the best one was accepted
};

struct LineState
{
    QString user;
    // One per problem of the rules, indexed by column; of a problem listed twice only its first
    // column is filled.
    QVector<CellState> cells;
};

class Collector
{
public:
    explicit Collector(const Standings::Rules& rules)
        : m_rules(rules),
          m_icpc(rules.mode == MatchMode::Acm)
    {
        // The first column of a duplicated problem wins, so every later copy of it reads the first
        // one's cell.
        for (int column = 0; column < rules.problems.size(); ++column) {
            if (!m_columnOf.contains(rules.problems.at(column)))
                m_columnOf.insert(rules.problems.at(column), column);
        }
    }

    void add(const Standings::Submission& s)
    {
        const int column = m_columnOf.value(s.problem, -1);
        // Problems outside the match give -1 and are dropped; an empty administrator name excludes
        // nobody, not users with an empty name.
        if (column < 0 || (!m_rules.administrator.isEmpty() && s.user == m_rules.administrator))
            return;
        const bool frozen =
            m_rules.frozenFromMs != 0 && s.submittedMs >= secondOf(m_rules.frozenFromMs);
        // Before the freeze insideWindow checks start, end and countNothing; a frozen submission
        // would fail its freeze test there, so it is checked against start and end alone.
        if (!frozen && !Standings::insideWindow(s.submittedMs, m_rules))
            return;
        if (frozen && !insideBounds(s.submittedMs))
            return;
        // A line is made on the first counted submission, so a user whose submissions are all
        // dropped gets no line. A frozen submission adds to pending whatever its result.
        CellState& state = lineOf(s.user).cells[column];
        if (frozen)
            ++state.cell.pending;
        else if (m_icpc)
            addTry(state.cell, s);
        else
            addScore(state, s);
    }

    QVector<Standings::Line> lines() const
    {
        QVector<Standings::Line> lines;
        lines.reserve(m_lines.size());
        for (const LineState& state : m_lines)
            lines.append(finish(state));
        return lines;
    }

private:
    bool insideBounds(qint64 ms) const
    {
        return (m_rules.startMs == 0 || ms >= secondOf(m_rules.startMs))
               && (m_rules.endMs == 0 || ms < m_rules.endMs);
    }

    // Integer division truncates: a submission 4 min 59 s after the start is minute 4, and one
    // inside the start's second but before startMs is minute 0.
    int minuteOf(qint64 ms) const { return int((ms - m_rules.startMs) / minuteMs); }

    // The reference points into m_lines and holds only until the next new user is appended, which
    // may reallocate.
    LineState& lineOf(const QString& user)
    {
        auto found = m_lineOf.constFind(user);
        if (found != m_lineOf.constEnd())
            return m_lines[found.value()];
        m_lineOf.insert(user, m_lines.size());
        m_lines.append(LineState{user, QVector<CellState>(m_rules.problems.size())});
        return m_lines.last();
    }

    void addTry(Standings::Cell& cell, const Standings::Submission& s) const
    {
        if (cell.solved)
            return; // what comes after the solve does not count
        if (accepted(s)) {
            cell.solved = true;
            cell.minute = minuteOf(s.submittedMs);
        } else if (ResultCode::isRejection(s.result, m_rules.compileErrorPenalty)) {
            ++cell.tries;
        }
    }

    void addScore(CellState& state, const Standings::Submission& s) const
    {
        if (!ResultCode::isFinal(s.result))
            return;
        Standings::Cell& cell = state.cell;
        // Only a strictly higher score replaces the best, so among equal scores the earliest
        // submission keeps its minute; the first judged one always becomes the best, even with
        // score 0.
        if (!cell.judged || s.score > cell.bestScore) {
            cell.bestScore = s.score;
            cell.minute = minuteOf(s.submittedMs);
            state.bestAccepted = accepted(s);
        }
        cell.judged = true;
        cell.solved = cell.solved || accepted(s);
        // Every judged submission counts: scores 30 (wrong answer), 100 (accepted), 100 (accepted)
        // give bestScore 100 at the second one's minute, tries 3 and bestAccepted true.
        ++cell.tries;
    }

    Standings::Line finish(const LineState& state) const
    {
        Standings::Line line;
        line.user = state.user;
        for (int column = 0; column < m_rules.problems.size(); ++column) {
            // A problem listed twice shows the same cell twice, counted once.
            const int first = m_columnOf.value(m_rules.problems.at(column));
            CellState cell = state.cells.at(first);
            // A solved problem shows no pending count in mode 2, as later submissions cannot
            // change its cell.
            if (m_icpc && cell.cell.solved)
                cell.cell.pending = 0;
            line.cells.append(cell.cell);
            if (first == column)
                count(line, cell);
        }
        return line;
    }

    void count(Standings::Line& line, const CellState& state) const
    {
        const Standings::Cell& cell = state.cell;
        if (m_icpc) {
            if (!cell.solved)
                return;
            ++line.total;
            // With penaltyMinutes 20, a solve at minute 37 after 2 tries adds 37 + 40 = 77.
            line.penalty += cell.minute + m_rules.penaltyMinutes * cell.tries;
            line.lastSolveMinute = std::max(line.lastSolveMinute, cell.minute);
            return;
        }
        if (!cell.judged)
            return;
        line.total += cell.bestScore;
        // For the addScore example wrong is 3 - 1 = 2, so the problem adds 40 plus the minute of
        // the best submission.
        const int wrong = cell.tries - (state.bestAccepted ? 1 : 0);
        line.penalty += wrong * m_rules.penaltyMinutes + cell.minute;
    }

    const Standings::Rules& m_rules;
    const bool m_icpc;
    QHash<int, int> m_columnOf;
    QHash<QString, int> m_lineOf;
    QVector<LineState> m_lines;
};

// Compares the keys of the ranking only: -1 when a ranks before b, 0 when
// they share a rank.
int compareKeys(const Standings::Line& a, const Standings::Line& b, bool icpc)
{
    if (a.total != b.total)
        return a.total > b.total ? -1 : 1;
    if (a.penalty != b.penalty)
        return a.penalty < b.penalty ? -1 : 1;
    if (icpc && a.lastSolveMinute != b.lastSolveMinute)
        return a.lastSolveMinute < b.lastSolveMinute ? -1 : 1;
    return 0;
}

} // namespace

// Compares every field of Rules; a field added to Rules must be added here too, or two different
// rules compare equal.
bool Standings::Rules::operator==(const Rules& other) const
{
    return mode == other.mode && problems == other.problems && startMs == other.startMs
           && endMs == other.endMs && frozenFromMs == other.frozenFromMs
           && penaltyMinutes == other.penaltyMinutes
           && compileErrorPenalty == other.compileErrorPenalty
           && administrator == other.administrator && countNothing == other.countNothing;
}

bool Standings::insideWindow(qint64 submittedMs, const Rules& rules)
{
    if (rules.countNothing)
        return false;
    if (rules.startMs != 0 && submittedMs < secondOf(rules.startMs))
        return false;
    if (rules.endMs != 0 && submittedMs >= rules.endMs)
        return false;
    return rules.frozenFromMs == 0 || submittedMs < secondOf(rules.frozenFromMs);
}

QVector<Standings::Line> Standings::compute(const QVector<Submission>& submissions,
                                            const Rules& rules)
{
    if (rules.countNothing)
        return {};
    QVector<Submission> ordered = submissions;
    // Sorting by id puts each cell's submissions in submission order, whatever order the caller
    // passes; the stable sort keeps rows with the same id in input order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Submission& a, const Submission& b) { return a.id < b.id; });
    Collector collector(rules);
    for (const Submission& s : qAsConst(ordered))
        collector.add(s);
    QVector<Line> lines = collector.lines();
    const bool icpc = rules.mode == MatchMode::Acm;
    std::sort(lines.begin(), lines.end(), [icpc](const Line& a, const Line& b) {
        const int keys = compareKeys(a, b, icpc);
        return keys != 0 ? keys < 0 : a.user < b.user;
    });
    for (int i = 0; i < lines.size(); ++i) {
        const bool tied = i > 0 && compareKeys(lines.at(i - 1), lines.at(i), icpc) == 0;
        // A line tied with the one before takes its rank, every other takes its position: keys A,
        // B, B, C give ranks 1, 2, 2, 4.
        lines[i].rank = tied ? lines.at(i - 1).rank : i + 1;
    }
    return lines;
}

QString Standings::cellText(const Cell& cell, int mode)
{
    QString text;
    // Outside mode 2 the cell is always the best score, with any pending count appended, as in "0
    // ?2"; a mode-2 cell with only pending submissions shows just "?N".
    if (mode != MatchMode::Acm) {
        text = QString::number(cell.bestScore);
    } else if (cell.solved) {
        text = cell.tries == 0 ? QStringLiteral("+") : QStringLiteral("+%1").arg(cell.tries);
    } else if (cell.tries > 0) {
        text = QStringLiteral("-%1").arg(cell.tries);
    } else if (cell.pending == 0) {
        text = QStringLiteral("-");
    }
    if (cell.pending > 0)
        text += (text.isEmpty() ? QString() : QStringLiteral(" "))
                + QStringLiteral("?%1").arg(cell.pending);
    return text;
}
