#ifndef CONTROLLER_LIVECONTROLLER_H
#define CONTROLLER_LIVECONTROLLER_H

#include "httprequesthandler.h"

// "/live": a small JSON answer the pages poll while something may change:
// the judge's state and queue, the match clock, the newest announcement,
// and the state of the submissions named in "ids" (comma-separated) as the
// visitor may see them. The answer carries an ETag and may be reused for
// two seconds; a request whose If-None-Match names the current one gets
// 304 without a body. Each poll is one short request on a connection that
// is closed after it: nothing holds a connection (and so a thread) for a
// waiting viewer.
class LiveController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
public:
    explicit LiveController(QObject* parent = nullptr);

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;
};

#endif // CONTROLLER_LIVECONTROLLER_H
