#include "showprogcontroller.h"

#include "httprequest.h"
#include "judgedatabase.h"
#include "pagecontext.h"
#include "pagehelpers.h"
#include "verdictpolicy.h"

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
        setSubmission(t, detail, policy.viewOf(detail.user, QString()) == VerdictView::Shown,
                      page.language());
    }
    page.writePage(t);
}
