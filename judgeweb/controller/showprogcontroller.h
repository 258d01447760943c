#ifndef CONTROLLER_SHOWPROGCONTROLLER_H
#define CONTROLLER_SHOWPROGCONTROLLER_H

#include "httprequesthandler.h"

// One stored submission with its source code, for the administrator only.
class ShowprogController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
public:
    explicit ShowprogController(QObject* parent = nullptr);

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;
};

#endif // CONTROLLER_SHOWPROGCONTROLLER_H
