#ifndef CONTROLLER_PROBLEMCONTROLLER_H
#define CONTROLLER_PROBLEMCONTROLLER_H

#include "httprequesthandler.h"

// One problem's statement, limits and offered languages. Rendered pages
// are shared through the web cache for 30 seconds.
class ProblemController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
public:
    explicit ProblemController(QObject* parent = nullptr);

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;
};

#endif // CONTROLLER_PROBLEMCONTROLLER_H
