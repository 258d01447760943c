#ifndef CONTROLLER_PROBLEMCONTROLLER_H
#define CONTROLLER_PROBLEMCONTROLLER_H

#include "httprequesthandler.h"

// One problem's statement, limits and offered languages. The problem is
// read from the database at most once per 30 seconds (ProblemCache); each
// visitor sees their own login and the match as it is, from renderings
// shared per visitor state through the web cache.
class ProblemController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
public:
    explicit ProblemController(QObject* parent = nullptr);

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;
};

#endif // CONTROLLER_PROBLEMCONTROLLER_H
