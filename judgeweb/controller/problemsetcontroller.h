#ifndef CONTROLLER_PROBLEMSETCONTROLLER_H
#define CONTROLLER_PROBLEMSETCONTROLLER_H

#include "httprequesthandler.h"

// The problems of the current match with their statistics; statistics
// are hidden from contestants while an NOI-mode match runs.
class ProblemsetController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
public:
    explicit ProblemsetController(QObject* parent = nullptr);

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;
};

#endif // CONTROLLER_PROBLEMSETCONTROLLER_H
