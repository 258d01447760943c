#ifndef CONTROLLER_SUBMITCONTROLLER_H
#define CONTROLLER_SUBMITCONTROLLER_H

#include "httprequesthandler.h"

// The submission form and its processing, with the minimum interval
// between two submissions of one user.
class SubmitController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
public:
    explicit SubmitController(QObject* parent = nullptr);

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;
};

#endif // CONTROLLER_SUBMITCONTROLLER_H
