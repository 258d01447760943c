#include "submitcontroller.h"

#include "httprequest.h"
#include "judgedatabase.h"
#include "judgevalues.h"
#include "matchmode.h"
#include "pagecontext.h"

SubmitController::SubmitController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void SubmitController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    // This page has always been sent without a Content-Type of its own.
    PageContext page(request, response, PageContext::CreateSession, PageContext::NoContentType);
    const QByteArray program = request.getParameter("program");
    const QByteArray user = page.userNameBytes();

    tarnvik::Template t = page.loadTemplate(QStringLiteral("submit"));
    JudgeDatabase& db = JudgeDatabase::instance();

    if (!user.isEmpty()) {
        const int interval = intervalSeconds;
        if (db.hasSubmissionSince(user, -interval)) {
            t.setCondition("IsBrush", true);
            t.setVariable("Sec", QString::number(interval));
        } else if (!program.isEmpty()) {
            const int problemId = request.getParameter("probid").toInt();
            const bool problemFound = db.problemExists(problemId);
            bool stored = false;
            if (problemFound) {
                const int language = request.getParameter("lang").toInt();
                stored =
                    db.insertSubmission(program, user, problemId, language, page.clientAddress());
            }
            t.setCondition("IsBrush", false);
            t.setCondition("IsProb", problemFound);
            // A submission the database refused (for instance locked too long
            // by the judging program) must not be confirmed as received.
            t.setCondition("IsStored", stored);
            t.setCondition("NotNOI", matchMode != MatchMode::Noi);
            t.setCondition("IsAdmin", page.isAdmin());
        }
    }

    t.setCondition("IsLogin", !user.isEmpty());
    t.setCondition("IsMatchStart", matchStarted);
    page.writePage(t);
}
