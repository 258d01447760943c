/*
 * Gives the default service(), which logs an error and answers each request with a whole 501
 * response sent in a single last-part write, for subclasses to replace.
 */
#include "httprequesthandler.h"

#include "httprequest.h"
#include "httpresponse.h"

#include <QtGlobal>

namespace tarnvik {

HttpRequestHandler::HttpRequestHandler(QObject* parent)
    : QObject(parent)
{
}

HttpRequestHandler::~HttpRequestHandler() = default;

void HttpRequestHandler::service(HttpRequest& request, HttpResponse& response)
{
    Q_UNUSED(request)
    qCritical("HttpRequestHandler: you need to override the service() function");
    response.setStatus(501, "not implemented");
    response.write("501 not implemented", true);
}

} // namespace tarnvik
