#ifndef SHOWPROGCONTROLLER_H
#define SHOWPROGCONTROLLER_H

#include "httprequesthandler.h"

// One stored submission with its source code, for the administrator only.
class ShowprogController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
public:
    explicit ShowprogController(QObject* parent = nullptr);

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;
};

#endif // SHOWPROGCONTROLLER_H
