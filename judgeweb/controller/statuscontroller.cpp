#include "statuscontroller.h"

#include <QHash>

#include "httprequest.h"
#include "judgestate.h"
#include "judgedatabase.h"
#include "matchclock.h"
#include "pagecontext.h"
#include "pagehelpers.h"
#include "resultcode.h"
#include "statuscells.h"
#include "standingssource.h"
#include "statuslist.h"
#include "verdictpolicy.h"

namespace {

// The match the list is narrowed to ("match=N": the submissions of its
// window, their minutes counted from its start); without one, every
// submission.
struct ShownMatch
{
    MatchRecord record;
    StatusWindow window;
};

ShownMatch shownMatch(const tarnvik::HttpRequest& request)
{
    ShownMatch shown;
    const QByteArray asked = request.getParameter("match");
    if (asked.isEmpty())
        return shown;
    shown.window.active = true; // an unknown match selects nothing
    if (!JudgeDatabase::instance().loadMatch(asked.toLongLong(), &shown.record)
        || !shown.record.exists())
        return shown;
    const Standings::Rules rules = StandingsSource::rulesOf(shown.record, QString(), false);
    shown.window.problems = rules.problems;
    shown.window.from = StandingsSource::windowFrom(rules);
    shown.window.before = StandingsSource::windowBefore(rules);
    return shown;
}

// The queue positions of the waiting submissions among the rows.
QHash<int, int> queuePositions(const QList<QByteArray>& values)
{
    using namespace StatusRow;
    QList<int> waiting;
    for (int base = 0; base + ColumnCount <= values.size(); base += ColumnCount) {
        if (values.at(base + Result).toInt() == ResultCode::Waiting)
            waiting.append(values.at(base + Id).toInt());
    }
    QHash<int, int> positions;
    for (const SubmissionState& s : JudgeDatabase::instance().loadSubmissionStates(waiting))
        positions.insert(s.id, s.queuePosition);
    return positions;
}

// The rows of the page and what the visitor may see of them.
struct RowSource
{
    const QList<QByteArray>& values;
    const VerdictPolicy& policy;
    const QHash<int, int>& queue;
    PageLanguage language;
    const MatchRecord& match; // of "match=N"; none for the whole list
};

// Item k of the loop shows row `row` of the values.
void setRow(tarnvik::Template& t, int k, int row, const RowSource& rows)
{
    StatusEntry entry = StatusEntry::fromRow(rows.values, row * StatusRow::ColumnCount);
    entry.queuePosition = rows.queue.value(entry.id);
    const StatusCells cells = statusCells(entry, rows.policy, rows.language);
    const QString item = QStringLiteral("status%1.").arg(k);
    t.setVariable(item + "row", cells.row);
    t.setVariable(item + "id", cells.id);
    t.setVariable(item + "probName", cells.problemTitle);
    t.setVariable(item + "lang", cells.languageHtml());
    t.setVariable(item + "user", cells.user);
    // The list of one match counts its minutes from that match's start.
    const bool ownMinutes = rows.match.exists() && cells.minute != QLatin1String("-");
    t.setVariable(item + "time",
                  ownMinutes ? QString::number(minutesSince(rows.match.startMs, cells.submitted))
                             : cells.minute);
    t.setVariable(item + "m", cells.submitted);
    t.setVariable(item + "pid", cells.problemId);
    t.setVariable(item + "result", cells.result);
    t.setVariable(item + "color", cells.color);
    t.setVariable(item + "state", cells.state);
    t.setVariable(item + "queue", cells.queue);
    t.setVariable(item + "score", cells.score);
    t.setVariable(item + "etime", cells.runTime);
    t.setVariable(item + "mem", cells.memory);
}

void setWithheld(tarnvik::Template& t, PageLanguage language)
{
    t.setVariable("curpage", QStringLiteral("0"));
    t.setVariable("totpage", QStringLiteral("0"));
    t.setVariable("status0.row", QString());
    t.setVariable("status0.state", QStringLiteral("final"));
    t.setVariable("status0.queue", QString());
    t.setVariable("status0.id", QString());
    t.setVariable("status0.probName", QString());
    t.setVariable("status0.user", QString());
    t.setVariable("status0.lang", QString());
    t.setVariable("status0.result", QString());
    t.setVariable("status0.time", QString());
    t.setVariable("status0.score", pageText(PageText::StatusWithheld, language));
}

void setJudgeState(tarnvik::Template& t, PageLanguage language)
{
    const JudgeState judge = JudgeState::read(MatchClock::instance().now());
    t.setVariable("JudgeState", judge.name());
    t.setVariable("JudgeText", judge.text(language));
    t.setCondition("JudgeOnline", judge.online);
    t.setVariable("Waiting", QString::number(judge.waiting));
}

// A running NOI-mode match: the message row, then the contestant's own
// newest submissions, received but without verdicts.
void writeWithheld(tarnvik::Template& t, const PageContext& page, const VerdictPolicy& policy)
{
    const QList<QByteArray> own =
        page.isLoggedIn() ? sharedFirstPage(StatusListFilter{page.userNameBytes(), {}, {}})
                          : QList<QByteArray>();
    const int ownCount = own.size() / StatusRow::ColumnCount;
    t.loop("status", 1 + ownCount);
    setWithheld(t, page.language());
    const QHash<int, int> noQueue;
    const MatchRecord wholeList;
    const RowSource rows{own, policy, noQueue, page.language(), wholeList};
    for (int k = 1; k <= ownCount; ++k)
        setRow(t, k, k - 1, rows);
}

// The rows of one page: the first from the list every visitor shares.
QList<QByteArray> pageRows(const StatusListFilter& filter, const QByteArray& pageText)
{
    const int number = pageText.toInt();
    // A page that is not a number reads as page 0, which the database
    // treats as the first.
    if (number <= 1)
        return sharedFirstPage(filter);
    QList<QByteArray> rows;
    JudgeDatabase::instance().loadStatusRows(statusPageSize, number, rows, filter.user,
                                             filter.problem, filter.result, filter.window);
    return rows;
}

} // namespace

StatusController::StatusController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void StatusController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    PageContext page(request, response);
    tarnvik::Template t = page.loadTemplate(QStringLiteral("status"));
    const bool admin = page.isAdmin();

    t.setCondition("IsLogin", page.isLoggedIn());
    t.setCondition("IsMatchStart", true);
    t.setVariable("UserName", page.userName());

    setJudgeState(t, page.language());
    const VerdictPolicy policy(admin, page.userNameBytes());
    if (policy.listWithheld()) {
        writeWithheld(t, page, policy);
        page.writePage(t);
        return;
    }

    QByteArray pageText = request.getParameter("page");
    if (pageText.isEmpty())
        pageText = "1";
    StatusListFilter filter = StatusListFilter::of(
        request.getParameter("id"), request.getParameter("p"), request.getParameter("res"));
    const ShownMatch match = shownMatch(request);
    filter.window = match.window;
    t.setCondition("HasMatchFilter", match.window.active);
    t.setVariable("MatchFilter",
                  match.record.exists() ? QString::number(match.record.id) : QString());

    // The page number is echoed into the page; a crafted link must not be
    // able to carry markup with it, nor tags for the values set below.
    QByteArray shownPage = pageText;
    htmlEscape(shownPage);
    t.setVariable("curpage", PageContext::visitorText(textFromBytes(shownPage)));

    const int count = sharedStatusCount(filter);
    const int pages = (count + statusPageSize - 1) / statusPageSize;
    t.setVariable("totpage", QString::number(double(pages), 'g', 6));

    const QList<QByteArray> rows = pageRows(filter, pageText);
    const int rowCount = rows.size() / StatusRow::ColumnCount;
    t.loop("status", rowCount);
    const QHash<int, int> queue = queuePositions(rows);
    const RowSource source{rows, policy, queue, page.language(), match.record};
    for (int k = 0; k < rowCount; ++k)
        setRow(t, k, k, source);

    page.writePage(t);
}
