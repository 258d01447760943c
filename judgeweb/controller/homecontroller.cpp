#include "homecontroller.h"

#include "pagecontext.h"

HomeController::HomeController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void HomeController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    PageContext page(request, response);
    page.writePage(page.loadTemplate(QStringLiteral("index")));
}
