#ifndef CONTROLLER_PROBLEMPDFCONTROLLER_H
#define CONTROLLER_PROBLEMPDFCONTROLLER_H

#include "httprequesthandler.h"

class NotFoundController;

// A problem's statement given as PDF, for the problem page to embed and to
// open on its own: /problempdf?id=N. The bytes come from the database on
// every request; the page's address for it carries the file's digest, so a
// new import is never shown from a browser's old copy. A problem without a
// PDF, or one the strict rules still hide, is a page that does not exist.
class ProblemPdfController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
public:
    explicit ProblemPdfController(NotFoundController& notFound, QObject* parent = nullptr);

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;

private:
    NotFoundController& m_notFound;
};

#endif // CONTROLLER_PROBLEMPDFCONTROLLER_H
