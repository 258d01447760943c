#include "datatemplatecontroller.h"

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
    t.setCondition("IsMatchStart", false);
    t.setCondition("IsAdmin", true);
    page.writePage(t);
}
