#include "standingstable.h"

#include <algorithm>

#include "judgedatabase.h"
#include "judgevalues.h"
#include "sharedresults.h"
#include "matchmode.h"
#include "pagehelpers.h"
#include "resultcode.h"

namespace {

int tableWidth(const QList<ProblemRecord>& problems)
{
    int width = 0;
    for (const ProblemRecord& p : problems)
        width = std::max(width, p.id + 1);
    return width;
}

StandingEntry newEntry(const QByteArray& name, int width)
{
    StandingEntry entry;
    entry.name = name;
    entry.scores.fill(0, width);
    entry.minutes.fill(0, width);
    entry.wrong.fill(0, width);
    return entry;
}

// Folds the per-user, per-problem rows into one entry per user. The rows of
// one user are adjacent. A problem number without a column in the table
// means nothing here and is skipped.
QVector<StandingEntry> collectEntries(const QList<QByteArray>& rows, int width, bool acCounting,
                                      qint64 matchStartMs)
{
    using namespace StandingRow;
    QVector<StandingEntry> entries;
    for (int base = 0; base + ColumnCount <= rows.size(); base += ColumnCount) {
        const QByteArray& user = rows.at(base + User);
        if (entries.isEmpty() || entries.last().name != user)
            entries.append(newEntry(user, width));
        const int problem = rows.at(base + ProblemId).toInt();
        if (problem < 0 || problem >= width)
            continue;
        const bool accepted = rows.at(base + Result).toInt() == ResultCode::Accepted;
        const int best = rows.at(base + BestScore).toInt();
        const int count = rows.at(base + SubmissionCount).toInt();

        StandingEntry& e = entries.last();
        e.scores[problem] = best;
        e.total += acCounting ? (accepted ? 1 : 0) : best;
        e.minutes[problem] = minutesSince(matchStartMs, textFromBytes(rows.at(base + SubmitTime)));
        e.wrong[problem] = accepted ? count - 1 : count;
        e.penalty += e.wrong[problem] * 20 + e.minutes[problem];
    }
    return entries;
}

bool ranksBefore(const StandingEntry& a, const StandingEntry& b)
{
    if (a.total != b.total)
        return a.total > b.total;
    return a.penalty < b.penalty;
}

QString cellText(const StandingEntry& e, int problem, bool acCounting)
{
    if (!acCounting)
        return QString::number(e.scores.at(problem));
    QString cell = e.scores.at(problem) == 100 ? QStringLiteral("+") : QStringLiteral("-");
    if (e.wrong.at(problem) != 0)
        cell += QString::number(e.wrong.at(problem));
    return cell;
}

QString headerRow(const QList<ProblemRecord>& problems, bool acCounting, PageLanguage language)
{
    const auto text = [language](PageText id) { return pageText(id, language); };
    QString html = QStringLiteral("<table id=\"table1\" cellspacing=\"1\" cellpadding=\"5\" "
                                  "width=\"100%%\" border=\"1\"><thead><tr><th>")
                   + text(PageText::StandingsRank) + QStringLiteral("</th><th>")
                   + text(PageText::StandingsName) + QStringLiteral("</th>");
    for (const ProblemRecord& p : problems) {
        html += QStringLiteral("<th><a href=\"/problem?id=") + QString::number(p.id) + "\">"
                + textFromBytes(p.title) + "</a></th>";
    }
    html += QStringLiteral("<th>")
            + text(acCounting ? PageText::StandingsSolved : PageText::StandingsScore)
            + QStringLiteral("</th><th>") + text(PageText::StandingsTime)
            + QStringLiteral("</th></tr></thead><tbody>");
    return html;
}

QString entryRow(const StandingEntry& e, int rank, const QList<ProblemRecord>& problems,
                 bool acCounting, bool hidePenalty)
{
    const QString name = textFromBytes(e.name);
    QString html = QStringLiteral("<tr><td>") + QString::number(rank) + "</td>"
                   + "<td><a href='/status?id=" + name + "'>" + name + "</a></td>";
    for (const ProblemRecord& p : problems)
        html += QStringLiteral("<td>") + cellText(e, p.id, acCounting) + "</td>";
    html += QStringLiteral("<td>") + QString::number(e.total) + "</td>";
    html += QStringLiteral("<td>")
            + (hidePenalty ? QStringLiteral("-") : QString::number(e.penalty)) + "</td></tr>";
    return html;
}

} // namespace

uint qHash(const StandingsKey& key, uint seed)
{
    return qHash(qMakePair(key.matchMode, key.matchStartMs), seed)
           ^ qHash(key.strictStartText, seed) ^ qHash(key.frozenBeforeText, seed + 1)
           ^ uint(key.strictRules) ^ (uint(key.language) << 1);
}

StandingsKey currentStandingsKey(PageLanguage language)
{
    StandingsKey key;
    key.language = language;
    key.matchMode = matchMode;
    key.matchStartMs = matchStartMs();
    key.strictRules = strictContestRules;
    if (key.strictRules)
        key.strictStartText = matchStartText();
    return key;
}

QString buildStandingsTable(const StandingsKey& key)
{
    const bool acCounting = key.matchMode == MatchMode::Acm;
    JudgeDatabase& db = JudgeDatabase::instance();

    QList<ProblemRecord> problems;
    db.loadMatchProblems(problems);
    const int width = tableWidth(problems);

    QList<QByteArray> rows;
    if (!key.strictRules && key.frozenBeforeText.isEmpty()) {
        db.loadStandingRows(rows);
    } else if (!key.strictRules) {
        db.loadStandingRowsWithin(QString(), key.frozenBeforeText, rows);
    } else if (!key.strictStartText.isEmpty()) {
        // Only what was submitted since the start; before any start, nothing.
        db.loadStandingRowsWithin(key.strictStartText, key.frozenBeforeText, rows);
    }
    QVector<StandingEntry> entries = collectEntries(rows, width, acCounting, key.matchStartMs);
    // Entries equal in both keys keep the order of the rows, so equal data
    // always give the same table.
    std::stable_sort(entries.begin(), entries.end(), ranksBefore);

    QString html = headerRow(problems, acCounting, key.language);
    for (int i = 0; i < entries.size(); ++i)
        html +=
            entryRow(entries.at(i), i + 1, problems, acCounting, key.matchMode == MatchMode::Noi);
    html += QStringLiteral("</tbody></table>");
    return html;
}

QString sharedStandingsTable(const StandingsKey& key)
{
    // A few keys at most are in use at once (one per match start).
    static SharedResults<StandingsKey, QString> tables(
        [] { return JudgeDatabase::instance().changeVersion(); },
        [] { return JudgeDatabase::instance().now(); }, 8);
    return tables.get(key, JudgeDatabase::instance().options().resultsMaxAgeMs,
                      [&key] { return buildStandingsTable(key); });
}
