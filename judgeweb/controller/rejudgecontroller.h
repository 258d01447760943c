#ifndef CONTROLLER_REJUDGECONTROLLER_H
#define CONTROLLER_REJUDGECONTROLLER_H

#include "httprequesthandler.h"

// The administrator's rejudge button on the program view: a POST of the
// submission's number ("id") sends it back to the judge and returns to
// its program view, which says whether it went.
class RejudgeController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
    Q_DISABLE_COPY(RejudgeController)
public:
    explicit RejudgeController(QObject* parent = nullptr);
    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;
};

#endif // CONTROLLER_REJUDGECONTROLLER_H
