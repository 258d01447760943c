#ifndef JUDGECORE_STANDINGS_H
#define JUDGECORE_STANDINGS_H

#include <QList>
#include <QString>
#include <QVector>

// The standings of one match, computed from its submissions alone: one
// pure function, shared by the pages and the organiser's exports, so both
// always rank alike.
//
// Only submissions made inside the match window count: from the start (to
// the second, as times are stored) to the end - the end by hand, else the
// planned end - to the problems of the match, by anyone but the
// administrator, each user and problem in submission order.
//
// The accepted-or-not contest (match mode 2) ranks by the ICPC rules: a
// problem is solved by its first accepted submission; its tries are the
// rejected submissions before that one (ResultCode::isRejection), later
// ones do not count; the penalty is the sum over solved problems of the
// minute of the solve plus penaltyMinutes per try. Order: more solved,
// less penalty, then the earlier last solve. Cells: "+" (solved at once),
// "+N" (after N tries), "-N" (N tries, not solved), "-" (nothing).
//
// Every other mode sums the best scores of the judged submissions (result
// 4 or above); the penalty is, per problem with a judged submission,
// penaltyMinutes per judged submission that is not the accepted best one,
// plus the minute of the first submission with the best score. Order: the
// higher total, then less penalty. Cells: the best score.
//
// In every mode entries equal in every key share a rank (the next one
// skips: 1, 2, 2, 4) and are listed by name. While the board is frozen
// (frozenFromMs), submissions made from then on do not count; a problem
// not solved before it shows them as pending: "-1 ?2".
namespace Standings {

struct Submission
{
    qint64 id = 0; // submission order
    QString user;
    int problem = 0;
    int result = 0;
    int score = 0;
    qint64 submittedMs = 0; // the stored time, in ms since the epoch
};

struct Rules
{
    int mode = 0;
    QList<int> problems;     // the columns, in match order
    qint64 startMs = 0;      // window start; minutes count from here
    qint64 endMs = 0;        // window end, exclusive; 0: open
    qint64 frozenFromMs = 0; // 0: live
    int penaltyMinutes = 20;
    bool compileErrorPenalty = false;
    QString administrator; // never ranked; empty: nobody excluded
    // Without a start only an unbounded window counts everything; with
    // countNothing nothing counts at all (no match started yet under
    // rules that count only a match's submissions).
    bool countNothing = false;

    bool operator==(const Rules& other) const;
};

struct Cell
{
    bool solved = false;
    int tries = 0;       // mode 2: wrong tries before the solve; else judged submissions
    int minute = 0;      // mode 2: of the solve; else of the best submission
    int bestScore = 0;   // modes other than 2
    bool judged = false; // modes other than 2: a judged submission exists
    int pending = 0;     // submissions after the freeze, not counted
};

struct Line
{
    int rank = 0;
    QString user;
    int total = 0;           // mode 2: problems solved; else the sum of best scores
    int penalty = 0;         // minutes
    int lastSolveMinute = 0; // mode 2: minute of the latest solve
    QVector<Cell> cells;     // one per problem of the rules, in their order
};

// The ranked lines, first to last.
QVector<Line> compute(const QVector<Submission>& submissions, const Rules& rules);

// A cell as the table shows it.
QString cellText(const Cell& cell, int mode);

// Whether a submission made at this time falls inside the window and
// before the freeze.
bool insideWindow(qint64 submittedMs, const Rules& rules);

} // namespace Standings

#endif // JUDGECORE_STANDINGS_H
