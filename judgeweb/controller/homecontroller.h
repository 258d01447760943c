#ifndef CONTROLLER_HOMECONTROLLER_H
#define CONTROLLER_HOMECONTROLLER_H

#include "httprequesthandler.h"

// The home page: the "index" template, filled with nothing.
class HomeController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
public:
    explicit HomeController(QObject* parent = nullptr);

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;
};

#endif // CONTROLLER_HOMECONTROLLER_H
