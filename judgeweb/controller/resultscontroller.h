#ifndef CONTROLLER_RESULTSCONTROLLER_H
#define CONTROLLER_RESULTSCONTROLLER_H

#include "httprequesthandler.h"

// The administrator's download of a match's final standings ("/results",
// "match=N", else the current match): the CSV of `judgectl results
// export`, the freeze lifted. Everybody else is refused.
class ResultsController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
    Q_DISABLE_COPY(ResultsController)
public:
    explicit ResultsController(QObject* parent = nullptr);
    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;
};

#endif // CONTROLLER_RESULTSCONTROLLER_H
