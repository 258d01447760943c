#ifndef SUBMITCONTROLLER_H
#define SUBMITCONTROLLER_H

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

#endif // SUBMITCONTROLLER_H
