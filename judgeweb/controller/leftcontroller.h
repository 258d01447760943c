#ifndef CONTROLLER_LEFTCONTROLLER_H
#define CONTROLLER_LEFTCONTROLLER_H

#include "httprequesthandler.h"

// The side panel: who is logged in, whether a match runs, and the
// administrator's control to start and end a match.
class LeftController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
public:
    explicit LeftController(QObject* parent = nullptr);

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;
};

#endif // CONTROLLER_LEFTCONTROLLER_H
