/*
 * Declares the handler for the standings page, which shows the current match or another one named
 * by "match".
 */
#ifndef CONTROLLER_STANDINGCONTROLLER_H
#define CONTROLLER_STANDINGCONTROLLER_H

#include "httprequesthandler.h"

// The standings of the current match.
class StandingController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
public:
    explicit StandingController(QObject* parent = nullptr);

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;
};

#endif // CONTROLLER_STANDINGCONTROLLER_H
