#include "requestmapper.h"

#include "filelogger.h"
#include "global.h"
#include "httprequest.h"
#include "httpresponse.h"
#include "logger.h"
#include "pagecontext.h"
#include "staticfilecontroller.h"

RequestMapper::RequestMapper(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void RequestMapper::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    const QByteArray path = request.getPath();
    {
        // Only looks: the mapper never creates a session, but a valid cookie
        // is refreshed here whatever the page does with it.
        const PageContext visitor(request, response, PageContext::ExistingSession,
                                  PageContext::NoContentType);
        tarnvik::Logger::set(QStringLiteral("currentUser"), visitor.userName());
    }

    route(path, request, response);

    // Connection threads are reused: nothing of this request may show up in
    // the log lines of the next one.
    if (logger)
        logger->clear(true, true);
}

void RequestMapper::route(const QByteArray& path, tarnvik::HttpRequest& request,
                          tarnvik::HttpResponse& response)
{
    if (path == "/")
        m_home.service(request, response);
    else if (path == "/problem")
        m_problem.service(request, response);
    else if (path == "/submit")
        m_submit.service(request, response);
    else if (path == "/check")
        m_login.service(request, response);
    else if (path == "/logout")
        m_logout.service(request, response);
    else if (path == "/status")
        m_status.service(request, response);
    else if (path == "/standing")
        m_standing.service(request, response);
    else if (path == "/left")
        m_left.service(request, response);
    else if (path == "/right" || path == "/faq")
        m_dataTemplate.render(request, response, path.mid(1));
    else if (path == "/problemset" || path == "/adminproblem")
        m_problemset.service(request, response);
    else if (path == "/reg")
        m_reg.service(request, response);
    else if (path == "/showprog")
        m_showprog.service(request, response);
    else if (path.startsWith('/'))
        staticFileController->service(request, response);
    else {
        response.setStatus(404, "Not found");
        response.write("The URL is wrong, no such document.", true);
    }
}
