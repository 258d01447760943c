#include "showprogcontroller.h"

#include "httprequest.h"
#include "judgedatabase.h"
#include "pagecontext.h"
#include "pagehelpers.h"
#include "verdictpolicy.h"

#include <QPair>

namespace {

QString escaped(QByteArray text)
{
    htmlEscape(text);
    return textFromBytes(text);
}

// The submission as the visitor may see it: the verdict and the judge's
// message only when the match does not withhold them.
void setSubmission(tarnvik::Template& t, const SubmissionDetail& s, bool verdict,
                   PageLanguage language)
{
    t.setCondition("IsError", false);
    t.setCondition("ShowVerdict", verdict);
    t.setCondition("HasMessage", verdict && !s.message.isEmpty());
    t.setVariable("SubmissionId", QString::number(s.id));
    t.setVariable("SubmitTime", textFromBytes(s.submitTime));
    t.setVariable("Result", verdict ? resultName(s.result, language)
                                    : pageText(PageText::Received, language));
    t.setVariable("Score", verdict ? textFromBytes(s.score) : QString());
    t.setVariable("ProgLang", languageName(s.language, language));
    t.setVariable("UserName", textFromBytes(s.user));
    t.setVariable("ProgName", textFromBytes(s.problemTitle));
    // The compiler's text cannot carry tags; the program goes in last, so
    // text in it that looks like one of the tags above shows as written.
    t.setVariable("Message", PageContext::visitorText(verdict ? escaped(s.message) : QString()));
    t.setVariable("ProgContent", escaped(s.code));
}

// The results per test the visitor may read: every test or only the
// samples, and the checker's messages only for the administrator. The
// test names and messages come from the package and the checker: escaped,
// and set after every other value.
void setTestResults(tarnvik::Template& t, const QList<TestResultRow>& all,
                    const VerdictPolicy& policy, const PageContext& page)
{
    QList<TestResultRow> shown;
    for (const TestResultRow& row : all) {
        if (policy.seesEveryTest() || row.sample)
            shown.append(row);
    }
    const bool messages = policy.seesCheckerMessages();
    t.setCondition("HasTests", !shown.isEmpty());
    t.setCondition("TestsSamplesOnly", shown.size() < all.size());
    t.setCondition("ShowTestMessages", messages);
    const QPair<const char*, PageText> headings[] = {
        {"TestsTitle", PageText::TestResults},
        {"TestsName", PageText::TestName},
        {"TestsVerdict", PageText::TestVerdict},
        {"TestsTime", PageText::TestTime},
        {"TestsMemory", PageText::TestMemory},
        {"TestsMessage", PageText::TestMessage},
        {"TestsSamplesOnlyNote", PageText::TestResultsSamplesOnly}};
    for (const auto& heading : headings)
        t.setVariable(heading.first, page.text(heading.second));
    t.loop("test", shown.size());
    for (int i = 0; i < shown.size(); ++i) {
        const TestResultRow& row = shown.at(i);
        const QString item = QStringLiteral("test%1.").arg(i);
        t.setVariable(item + "number", QString::number(i + 1));
        t.setVariable(item + "verdict", resultName(row.result, page.language()));
        t.setVariable(item + "time", QString::number(row.timeMs));
        t.setVariable(item + "memory", QString::number((row.memory + 1023) / 1024));
        t.setVariable(item + "sample", row.sample ? page.text(PageText::TestSample) : QString());
    }
    for (int i = 0; i < shown.size(); ++i) {
        const TestResultRow& row = shown.at(i);
        const QString item = QStringLiteral("test%1.").arg(i);
        t.setVariable(item + "name", PageContext::visitorText(escaped(row.name)));
        t.setVariable(item + "message",
                      PageContext::visitorText(messages ? escaped(row.message) : QString()));
    }
}

} // namespace

ShowprogController::ShowprogController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void ShowprogController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    PageContext page(request, response);
    const int id = request.getParameter("id").toInt();
    tarnvik::Template t = page.loadTemplate(QStringLiteral("showprog"));

    const bool admin = page.isAdmin();
    t.setCondition("IsAdmin", admin);
    t.setCondition("IsLogin", page.isLoggedIn());
    SubmissionDetail detail;
    const bool found =
        page.isLoggedIn() && JudgeDatabase::instance().loadSubmissionDetail(id, detail);
    const VerdictPolicy policy(admin, page.userNameBytes());
    // Another contestant's submission looks exactly like a missing one.
    const bool visible = found && policy.mayOpenProgram(detail.user);
    t.setCondition("CanView", admin || visible);
    // Back from the rejudge button: whether the submission went.
    const QByteArray rejudged = admin ? request.getParameter("rejudged") : QByteArray();
    t.setCondition("HasRejudgeNote", !rejudged.isEmpty());
    t.setVariable("RejudgeNote",
                  page.text(rejudged == "1" ? PageText::Rejudged : PageText::NotRejudged));
    if (admin && !found) {
        t.setCondition("IsError", true);
        t.setVariable("ErrorMsg", page.text(PageText::NoSuchSubmission));
    } else if (visible) {
        const bool verdict = policy.viewOf(detail.user, QString()) == VerdictView::Shown;
        // Before the program, which goes in last.
        setTestResults(
            t, verdict ? JudgeDatabase::instance().loadTestResults(id) : QList<TestResultRow>(),
            policy, page);
        setSubmission(t, detail, verdict, page.language());
    }
    page.writePage(t);
}
