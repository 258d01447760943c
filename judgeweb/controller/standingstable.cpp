/*
 * Builds the HTML standings table and the helpers around it. standingsView chooses a match's
 * rules. standingsLines loads the submissions and computes the ranked lines that both the HTML
 * table and the CSV export use, and buildStandingsTable turns them into rows under a header of
 * problem letters. Problem titles and finished tables are kept in two function-local SharedResults
 * of 16 entries each, which are given the database's change version and clock and are asked with
 * resultsMaxAgeMs, so page loads can share one computed result.
 */
#include "standingstable.h"

#include "judgedatabase.h"
#include "judgevalues.h"
#include "matchclock.h"
#include "matchmode.h"
#include "pagehelpers.h"
#include "sharedresults.h"
#include "standingssource.h"

namespace {

QString headerRow(const QList<int>& problems, const QHash<int, QByteArray>& titles, int mode,
                  PageLanguage language)
{
    const auto text = [language](PageText id) { return pageText(id, language); };
    QString html = QStringLiteral("<table id=\"table1\" cellspacing=\"1\" cellpadding=\"5\" "
                                  "width=\"100%%\" border=\"1\"><thead><tr><th>")
                   + text(PageText::StandingsRank) + QStringLiteral("</th><th>")
                   + text(PageText::StandingsName) + QStringLiteral("</th>");
    // Letters in the match's order: a column as wide as the scores in it,
    // with the title as its tooltip and in the legend above the table.
    for (int i = 0; i < problems.size(); ++i) {
        const QString id = QString::number(problems.at(i));
        // The problem id fills %1 twice, once in the tooltip and once in the link; only the title
        // is HTML-escaped.
        html +=
            QStringLiteral("<th class=\"problem\" title=\"%1 %2\"><a href=\"/problem?id=%1\">%3</a>"
                           "</th>")
                .arg(id, textFromBytes(titles.value(problems.at(i))).toHtmlEscaped(),
                     problemLetter(i));
    }
    // The total column is labelled as solved problems in Acm mode and as score in every other
    // mode.
    html += QStringLiteral("<th>")
            + text(mode == MatchMode::Acm ? PageText::StandingsSolved : PageText::StandingsScore)
            + QStringLiteral("</th><th>") + text(PageText::StandingsTime)
            + QStringLiteral("</th></tr></thead><tbody>");
    return html;
}

// The shared tables: one per rules and language.
struct TableKey
{
    Standings::Rules rules;
    PageLanguage language;

    bool operator==(const TableKey& other) const
    {
        return rules == other.rules && language == other.language;
    }
};

uint qHash(const TableKey& key, uint seed = 0)
{
    return ::qHash(key.rules, seed) ^ (uint(key.language) << 1);
}

QString lineRow(const Standings::Line& line, int mode)
{
    QString html = QStringLiteral("<tr><td>") + QString::number(line.rank) + "</td>"
                   + "<td><a href='/status?id=" + line.user + "'>" + line.user + "</a></td>";
    for (const Standings::Cell& cell : line.cells)
        html += QStringLiteral("<td>") + Standings::cellText(cell, mode) + "</td>";
    html += QStringLiteral("<td>") + QString::number(line.total) + "</td>";
    // In Noi mode the penalty column shows a dash instead of a number.
    html += QStringLiteral("<td>")
            + (mode == MatchMode::Noi ? QStringLiteral("-") : QString::number(line.penalty))
            + "</td></tr>";
    return html;
}

} // namespace

uint qHash(const Standings::Rules& rules, uint seed)
{
    // Only the number of problems is hashed, not their ids, so rule sets that differ only in which
    // problems they list fall into the same bucket and are separated by the equality test.
    return qHash(qMakePair(rules.mode, rules.startMs), seed) ^ qHash(rules.endMs, seed + 1)
           ^ qHash(rules.frozenFromMs, seed + 2) ^ qHash(rules.problems.size(), seed + 3)
           ^ qHash(rules.administrator, seed + 4) ^ uint(rules.countNothing);
}

StandingsView standingsView(const MatchRecord& match, bool forAdministrator)
{
    StandingsView view;
    view.match = match;
    const QString administrator = QString::fromUtf8(adminName);
    if (match.exists()) {
        // The administrator never gets the frozen view; contestants get it only while the match is
        // frozen at this moment.
        const bool frozen = !forAdministrator && match.frozenAt(MatchClock::instance().now());
        view.rules = StandingsSource::rulesOf(match, administrator, frozen);
        return view;
    }
    // Without a match, the rules come from the configured defaults and the stored problem order.
    view.rules.mode = matchMode;
    view.rules.problems = JudgeDatabase::instance().loadMatchOrder();
    view.rules.penaltyMinutes = penaltyMinutes;
    view.rules.compileErrorPenalty = compileErrorPenalty;
    view.rules.administrator = administrator;
    view.rules.countNothing = strictContestRules;
    return view;
}

QString problemLetter(int index)
{
    QString letters;
    // Counts in bijective base 26 from zero: 0 gives A and 25 gives Z. 26 gives AA, because 26 %
    // 26 = 0 and then 26 / 26 - 1 = 0. 27 gives AB, and 702 gives AAA.
    for (int n = index; n >= 0; n = n / 26 - 1)
        letters.prepend(QChar('A' + n % 26));
    return letters;
}

QHash<int, QByteArray> sharedProblemTitles(const QList<int>& problems)
{
    static SharedResults<QList<int>, QHash<int, QByteArray>> titles(
        [] { return JudgeDatabase::instance().changeVersion(); },
        [] { return JudgeDatabase::instance().now(); }, 16);
    return titles.get(problems, JudgeDatabase::instance().options().resultsMaxAgeMs, [&problems] {
        return JudgeDatabase::instance().loadProblemTitles(problems);
    });
}

QVector<Standings::Line> standingsLines(const Standings::Rules& rules)
{
    QVector<Standings::Submission> submissions;
    JudgeDatabase::instance().loadStandingsSubmissions(rules, &submissions);
    return Standings::compute(submissions, rules);
}

QString buildStandingsTable(const Standings::Rules& rules, PageLanguage language)
{
    const QVector<Standings::Line> lines = standingsLines(rules);
    // Titles are read directly here, since the whole table is itself cached by
    // sharedStandingsTable.
    QString html =
        headerRow(rules.problems, JudgeDatabase::instance().loadProblemTitles(rules.problems),
                  rules.mode, language);
    // With no lines, the table has only its header row and an empty body.
    for (const Standings::Line& line : lines)
        html += lineRow(line, rules.mode);
    html += QStringLiteral("</tbody></table>");
    return html;
}

QString sharedStandingsTable(const Standings::Rules& rules, PageLanguage language)
{
    // A few tables are in use at once (the current match live and frozen,
    // an earlier match or two, in two languages).
    static SharedResults<TableKey, QString> tables(
        [] { return JudgeDatabase::instance().changeVersion(); },
        [] { return JudgeDatabase::instance().now(); }, 16);
    return tables.get(TableKey{rules, language},
                      JudgeDatabase::instance().options().resultsMaxAgeMs,
                      [&rules, language] { return buildStandingsTable(rules, language); });
}
