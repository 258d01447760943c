/*
 * Fills the template named by the request with the visitor's login state, name, admin flag and the
 * contest's scoring rules, then writes it as the response.
 */
#include "datatemplatecontroller.h"

#include "judgevalues.h"
#include "pagecontext.h"

DataTemplateController::DataTemplateController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void DataTemplateController::render(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response,
                                    const QByteArray& templateName) const
{
    PageContext page(request, response);
    tarnvik::Template t = page.loadTemplate(QString::fromUtf8(templateName));
    t.setVariable("UserName", page.userName());
    t.setCondition("IsLogin", page.isLoggedIn());
    // Always false, so these pages never show the running-match sections.
    t.setCondition("IsMatchStart", false);
    // The organiser's sections are for the administrator only.
    t.setCondition("IsAdmin", page.isAdmin());
    // The help page states the contest's scoring rules.
    t.setVariable("PenaltyMinutes", QString::number(penaltyMinutes));
    t.setCondition("CompileErrorCounts", compileErrorPenalty);
    page.writePage(t);
}
