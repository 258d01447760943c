#include "statuscontroller.h"

#include "httprequest.h"
#include "judgedatabase.h"
#include "judgevalues.h"
#include "matchmode.h"
#include "pagecontext.h"
#include "pagehelpers.h"
#include "resultcode.h"
#include "sharedresults.h"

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

QString languageCell(const QByteArray& submissionId, const QByteArray& language, bool admin)
{
    const QString name = languageName(language.toInt());
    if (!admin)
        return name;
    return QStringLiteral("<a class=\"showprog fancybox.ajax\" href=\"showprog?id=%1\">%2</a>")
        .arg(textFromBytes(submissionId), name);
}

QString scoreCell(const QByteArray& score)
{
    if (matchMode == MatchMode::Acm)
        return score == "100" ? QStringLiteral("+1") : QStringLiteral("-1");
    return textFromBytes(score);
}

QString memoryCell(const QByteArray& bytes)
{
    const quint32 memory = bytes.toUInt();
    return QStringLiteral("%1 KB").arg(memory >> 10);
}

void setRow(tarnvik::Template& t, int k, const QList<QByteArray>& values, bool admin)
{
    using namespace StatusRow;
    const int base = k * ColumnCount;
    auto value = [&](Column c) { return values.at(base + c); };
    auto text = [&](Column c) { return textFromBytes(value(c)); };
    const QString item = QStringLiteral("status%1.").arg(k);
    // An olympiad shows no submission times.
    const bool noi = matchMode == MatchMode::Noi;
    const int result = value(Result).toInt();

    t.setVariable(item + "id", text(Id));
    t.setVariable(item + "probName", text(ProblemTitle));
    t.setVariable(item + "lang", languageCell(value(Id), value(Language), admin));
    t.setVariable(item + "user", text(User));
    t.setVariable(item + "result", ResultCode::name(result));
    // The strict rules count only what was submitted since the start.
    const bool timeless =
        noi || (strictContestRules && !submittedSinceMatchStart(text(SubmitTime)));
    t.setVariable(item + "time", timeless
                                     ? QStringLiteral("-")
                                     : QString::number(minutesSinceMatchStart(text(SubmitTime))));
    t.setVariable(item + "m", noi ? QString() : text(SubmitTime));
    t.setVariable(item + "color", ResultCode::color(result));
    t.setVariable(item + "pid", text(ProblemId));
    t.setVariable(item + "score", scoreCell(value(Score)));
    t.setVariable(item + "etime", text(Time) + QStringLiteral(" ms"));
    t.setVariable(item + "mem", memoryCell(value(Memory)));
}

void setWithheld(tarnvik::Template& t)
{
    t.setVariable("curpage", QStringLiteral("0"));
    t.setVariable("totpage", QStringLiteral("0"));
    t.loop("status", 1);
    t.setVariable("status0.id", QString());
    t.setVariable("status0.probName", QString());
    t.setVariable("status0.user", QString());
    t.setVariable("status0.lang", QString());
    t.setVariable("status0.result", QString());
    t.setVariable("status0.time", QString());
    t.setVariable("status0.score", QStringLiteral("OI赛制 赛时不能查看成绩!"));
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

    if (resultsWithheld(admin, matchStarted)) {
        setWithheld(t);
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
    for (int k = 0; k < rowCount; ++k)
        setRow(t, k, rows, admin);

    page.writePage(t);
}
