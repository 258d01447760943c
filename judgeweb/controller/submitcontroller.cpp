#include "submitcontroller.h"

#include "global.h"
#include "httprequest.h"
#include "httpresponse.h"
#include "httpsession.h"
#include "httpsessionstore.h"
#include "judgedatabase.h"
#include "judgevalues.h"
#include "pagerules.h"
#include "templatecache.h"

SubmitController::SubmitController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void SubmitController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    const tarnvik::HttpSession session = sessionStore->getSession(request, response, true);
    const QString languages = PageRules::acceptLanguage(request);
    const QByteArray program = request.getParameter("program");
    const QByteArray user = PageRules::sessionUserName(session);

    // This page has always been sent without a Content-Type of its own.
    tarnvik::Template t = templateCache->getTemplate(QStringLiteral("submit"), languages);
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
                stored = db.insertSubmission(program, user, problemId, language,
                                             PageRules::clientAddress(request.getPeerAddress()));
            }
            t.setCondition("IsBrush", false);
            t.setCondition("IsProb", problemFound);
            // A submission the database refused (for instance locked too long
            // by the judging program) must not be confirmed as received.
            t.setCondition("IsStored", stored);
            t.setCondition("NotNOI", matchMode != 3);
            t.setCondition("IsAdmin", PageRules::isAdministrator(user));
        }
    }

    t.setCondition("IsLogin", !user.isEmpty());
    t.setCondition("IsMatchStart", matchStarted);
    response.write(t.toUtf8(), true);
}
