#ifndef CONTROLLER_NOTFOUNDCONTROLLER_H
#define CONTROLLER_NOTFOUNDCONTROLLER_H

#include "httprequesthandler.h"

// The answer for an address that names no page and no file: status 404
// with the page "notfound", which carries the site's navigation.
class NotFoundController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
public:
    explicit NotFoundController(QObject* parent = nullptr);

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;
};

#endif // CONTROLLER_NOTFOUNDCONTROLLER_H
