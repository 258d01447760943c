#ifndef CONTROLLER_STATUSCONTROLLER_H
#define CONTROLLER_STATUSCONTROLLER_H

#include "httprequesthandler.h"

// The submissions, newest first, 40 to a page.
class StatusController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
public:
    explicit StatusController(QObject* parent = nullptr);

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;
};

#endif // CONTROLLER_STATUSCONTROLLER_H
