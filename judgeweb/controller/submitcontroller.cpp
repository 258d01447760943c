#include "submitcontroller.h"

#include <QMutex>
#include <QMutexLocker>

#include "httprequest.h"
#include "judgedatabase.h"
#include "judgevalues.h"
#include "matchclock.h"
#include "matchmode.h"
#include "pagecontext.h"
#include "global.h"
#include "pagehelpers.h"
#include "problemcache.h"
#include "resultcode.h"
#include "statuscells.h"
#include "verdictpolicy.h"

namespace {

// The interval check and the insert of one user run under one lock, so
// however many posts of a user arrive at once, one is checked and stored
// before the next is checked. Users share a lock only by the hash of
// their names, which costs nothing but a short wait.
QMutex& submissionLockOf(const QByteArray& user)
{
    static QMutex locks[64];
    return locks[qHash(user) % 64];
}

// Why a program is not taken, before anything is stored; empty when it is.
QString refusal(const QByteArray& program, int problemId, const PageContext& page)
{
    if (program.size() > maxProgramSize) {
        return page.text(PageText::ProgramTooLong).arg(maxProgramSize / 1024).arg(maxProgramSize);
    }
    if (!strictContestRules || page.isAdmin())
        return QString();
    if (!matchRunning())
        return page.text(matchOver() ? PageText::MatchEnded : PageText::MatchNotRunning);
    if (!JudgeDatabase::instance().loadMatchOrder().contains(problemId))
        return page.text(PageText::ProblemNotInMatch);
    return QString();
}

// What the confirmation names: the submission's number, its problem and
// language, for the link to it.
void setConfirmation(tarnvik::Template& t, int submissionId, int problemId, int language,
                     const PageContext& page)
{
    QByteArray title = problemCache->problem(problemId).record.title;
    htmlEscape(title);
    t.setVariable("SubmissionId", QString::number(submissionId));
    t.setVariable("ProblemId", QString::number(problemId));
    t.setVariable("LangName", languageName(language, page.language()));
    t.setVariable("ProblemTitle", PageContext::visitorText(textFromBytes(title)));
    // The verdict as the status list shows it (the page's script follows
    // it): waiting, or only "received" in a running olympiad.
    StatusEntry entry;
    entry.id = submissionId;
    entry.user = page.userNameBytes();
    entry.result = ResultCode::Waiting;
    const StatusCells cells =
        statusCells(entry, VerdictPolicy(page.isAdmin(), page.userNameBytes()), page.language());
    t.setVariable("Verdict", cells.result);
    t.setVariable("VerdictColor", cells.color);
    t.setVariable("VerdictState", cells.state);
}

void processProgram(tarnvik::Template& t, PageContext& page, tarnvik::HttpRequest& request,
                    const QByteArray& program)
{
    JudgeDatabase& db = JudgeDatabase::instance();
    const int problemId = request.getParameter("probid").toInt();
    QString refused = refusal(program, problemId, page);
    const bool problemFound = refused.isEmpty() && db.problemExists(problemId);
    bool stored = false;
    int submissionId = 0;
    const int language = request.getParameter("lang").toInt();
    if (problemFound) {
        const JudgeDatabase::SessionSubmission outcome =
            db.insertSessionSubmission(program, page.userNameBytes(), page.sessionStamp(),
                                       problemId, language, page.clientAddress(), &submissionId);
        stored = outcome == JudgeDatabase::SessionSubmission::Stored;
        if (outcome == JudgeDatabase::SessionSubmission::AccountEnded) {
            // judgectl ended the account's sessions after this request was
            // let in: the login ends here and the page says why.
            page.logOut();
            refused = page.text(PageText::SessionEndedMessage);
        }
    }
    if (stored)
        setConfirmation(t, submissionId, problemId, language, page);
    t.setCondition("IsBrush", false);
    t.setCondition("IsRefused", !refused.isEmpty());
    t.setVariable("RefuseMsg", refused);
    t.setCondition("IsProb", problemFound);
    // A submission the database refused (for instance locked too long
    // by the judging program) must not be confirmed as received.
    t.setCondition("IsStored", stored);
    t.setCondition("NotNOI", matchMode != MatchMode::Noi);
    t.setCondition("IsAdmin", page.isAdmin());
}

} // namespace

SubmitController::SubmitController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void SubmitController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    const QByteArray program = request.getParameter("program");
    // Opening the form is a GET; only a post may carry a program.
    if (!program.isEmpty() && PageContext::refuseUnlessPosted(request, response))
        return;
    PageContext page(request, response);
    const QByteArray user = page.userNameBytes();
    if (!user.isEmpty() && !program.isEmpty()
        && PageContext::refuseFromOtherSite(request, response))
        return;

    tarnvik::Template t = page.loadTemplate(QStringLiteral("submit"));
    if (!user.isEmpty()) {
        // Only a post that may store something waits for the user's lock.
        QMutexLocker gate(program.isEmpty() ? nullptr : &submissionLockOf(user));
        const int interval = intervalSeconds;
        if (JudgeDatabase::instance().hasSubmissionSince(user, -interval)) {
            t.setCondition("IsBrush", true);
            t.setVariable("Sec", QString::number(interval));
        } else if (!program.isEmpty()) {
            processProgram(t, page, request, program);
        }
    }

    t.setCondition("IsLogin", !user.isEmpty());
    t.setCondition("IsMatchStart", matchRunning());
    t.setCondition("IsMatchOver", matchOver());
    page.writePage(t);
}
