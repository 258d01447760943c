#include "statuscontroller.h"

#include <QHash>

#include "httprequest.h"
#include "judgestate.h"
#include "judgedatabase.h"
#include "judgevalues.h"
#include "matchclock.h"
#include "matchmode.h"
#include "pagecontext.h"
#include "pagehelpers.h"
#include "resultcode.h"
#include "sharedresults.h"
#include "verdictpolicy.h"

namespace {

const int kPageSize = 40;

// The filters of one count of the status list.
struct CountKey
{
    QByteArray user;
    QByteArray problem;
    QByteArray result;

    bool operator==(const CountKey& other) const
    {
        return user == other.user && problem == other.problem && result == other.result;
    }
};

uint qHash(const CountKey& key, uint seed = 0)
{
    return qHash(key.user, seed) ^ qHash(key.problem, seed + 1) ^ qHash(key.result, seed + 2);
}

// How many submissions the filters select, shared by all visitors like the
// standings: counted again only when the database changed, and asked about
// changes at most once per "resultsMaxAge".
int sharedCount(const CountKey& key)
{
    // Filters come from the address: one far longer than any user name or
    // problem number is counted directly rather than kept.
    if (key.user.size() > 64 || key.problem.size() > 16)
        return JudgeDatabase::instance().countSubmissions(key.user, key.problem, key.result);
    // Every user and problem filter in use during a contest fits.
    static SharedResults<CountKey, int> counts(
        [] { return JudgeDatabase::instance().changeVersion(); },
        [] { return JudgeDatabase::instance().now(); }, 1024);
    return counts.get(key, JudgeDatabase::instance().options().resultsMaxAgeMs, [&key] {
        return JudgeDatabase::instance().countSubmissions(key.user, key.problem, key.result);
    });
}

QString languageCell(const QByteArray& submissionId, const QByteArray& language, bool link)
{
    const QString name = languageName(language.toInt());
    if (!link)
        return name;
    return QStringLiteral("<a class=\"showprog fancybox.ajax\" href=\"showprog?id=%1\">%2</a>")
        .arg(textFromBytes(submissionId), name);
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

// The verdict cells of a row the visitor may not read yet.
void setHiddenVerdict(tarnvik::Template& t, const QString& item, VerdictView view)
{
    t.setVariable(item + "result", view == VerdictView::Received ? QStringLiteral("已收到")
                                                                 : QStringLiteral("已封榜"));
    t.setVariable(item + "color", QStringLiteral("#909090"));
    t.setVariable(item + "state", QStringLiteral("final"));
    t.setVariable(item + "queue", QString());
    t.setVariable(item + "score", QString());
    t.setVariable(item + "etime", QString());
    t.setVariable(item + "mem", QString());
}

struct RowContext
{
    const VerdictPolicy& policy;
    const QHash<int, int>& queue;
};

void setRow(tarnvik::Template& t, int k, const QList<QByteArray>& values, const RowContext& rows)
{
    using namespace StatusRow;
    const int base = (k - (rows.policy.listWithheld() ? 1 : 0)) * ColumnCount;
    auto value = [&](Column c) { return values.at(base + c); };
    auto text = [&](Column c) { return textFromBytes(value(c)); };
    const QString item = QStringLiteral("status%1.").arg(k);
    // An olympiad shows no submission times.
    const bool noi = matchMode == MatchMode::Noi;
    const int result = value(Result).toInt();
    const VerdictView view = rows.policy.viewOf(value(User), text(SubmitTime));

    t.setVariable(item + "row",
                  rows.policy.isOwn(value(User)) ? QStringLiteral("mine") : QString());
    t.setVariable(item + "id", text(Id));
    t.setVariable(item + "probName", text(ProblemTitle));
    t.setVariable(item + "lang", languageCell(value(Id), value(Language),
                                              rows.policy.mayOpenProgram(value(User))));
    t.setVariable(item + "user", text(User));
    // The strict rules count only what was submitted since the start.
    const bool timeless =
        noi || (strictContestRules && !submittedSinceMatchStart(text(SubmitTime)));
    t.setVariable(item + "time", timeless
                                     ? QStringLiteral("-")
                                     : QString::number(minutesSinceMatchStart(text(SubmitTime))));
    t.setVariable(item + "m", noi ? QString() : text(SubmitTime));
    t.setVariable(item + "pid", text(ProblemId));
    if (view != VerdictView::Shown) {
        setHiddenVerdict(t, item, view);
        return;
    }
    t.setVariable(item + "result", ResultCode::name(result));
    t.setVariable(item + "color", ResultCode::color(result));
    t.setVariable(item + "state", ResultCode::isFinal(result) ? QStringLiteral("final")
                                                              : QStringLiteral("pending"));
    t.setVariable(item + "queue", queueText(rows.queue.value(value(Id).toInt())));
    t.setVariable(item + "score", statusScoreText(value(Score)));
    t.setVariable(item + "etime", text(Time) + QStringLiteral(" ms"));
    t.setVariable(item + "mem", statusMemoryText(value(Memory)));
}

void setWithheld(tarnvik::Template& t)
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
    t.setVariable("status0.score", QStringLiteral("OI赛制 赛时不能查看成绩!"));
}

void setJudgeState(tarnvik::Template& t)
{
    const JudgeState judge = JudgeState::read(MatchClock::instance().now());
    t.setVariable("JudgeState", judge.name());
    t.setVariable("JudgeText", judge.text());
    t.setCondition("JudgeOnline", judge.online);
    t.setVariable("Waiting", QString::number(judge.waiting));
}

// A running NOI-mode match: the message row, then the contestant's own
// newest submissions, received but without verdicts.
void writeWithheld(tarnvik::Template& t, const PageContext& page, const VerdictPolicy& policy)
{
    QList<QByteArray> own;
    if (page.isLoggedIn())
        JudgeDatabase::instance().loadStatusRows(kPageSize, 1, own, page.userNameBytes(), "", "");
    const int ownCount = own.size() / StatusRow::ColumnCount;
    t.loop("status", 1 + ownCount);
    setWithheld(t);
    const QHash<int, int> noQueue;
    for (int k = 1; k <= ownCount; ++k)
        setRow(t, k, own, RowContext{policy, noQueue});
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

    setJudgeState(t);
    const VerdictPolicy policy(admin, page.userNameBytes());
    if (policy.listWithheld()) {
        writeWithheld(t, page, policy);
        page.writePage(t);
        return;
    }

    const QByteArray userFilter = request.getParameter("id");
    QByteArray pageText = request.getParameter("page");
    if (pageText.isEmpty())
        pageText = "1";
    const QByteArray problemFilter = request.getParameter("p");
    const QByteArray resultFilter = request.getParameter("res");

    // The page number is echoed into the page; a crafted link must not be
    // able to carry markup with it, nor tags for the values set below.
    QByteArray shownPage = pageText;
    htmlEscape(shownPage);
    t.setVariable("curpage", PageContext::visitorText(textFromBytes(shownPage)));

    // Only "4" filters the result: the other values share one count.
    const QByteArray countedResult =
        resultFilter == QByteArray::number(ResultCode::Accepted) ? resultFilter : QByteArray();
    const int count = sharedCount(CountKey{userFilter, problemFilter, countedResult});
    const int pages = (count + kPageSize - 1) / kPageSize;
    t.setVariable("totpage", QString::number(double(pages), 'g', 6));

    QList<QByteArray> rows;
    JudgeDatabase::instance().loadStatusRows(kPageSize, pageText.toInt(), rows, userFilter,
                                             problemFilter, resultFilter);
    const int rowCount = rows.size() / StatusRow::ColumnCount;
    t.loop("status", rowCount);
    const QHash<int, int> queue = queuePositions(rows);
    for (int k = 0; k < rowCount; ++k)
        setRow(t, k, rows, RowContext{policy, queue});

    page.writePage(t);
}
