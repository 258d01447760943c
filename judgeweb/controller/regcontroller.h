#ifndef CONTROLLER_REGCONTROLLER_H
#define CONTROLLER_REGCONTROLLER_H

#include "httprequesthandler.h"

// The registration form and its processing. A posted form is answered
// with a redirect to the page that shows the outcome (the new name, or the
// reason and what was typed), never with the outcome itself.
class RegController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
public:
    explicit RegController(QObject* parent = nullptr);

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;

private:
    static void registerUser(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response,
                             const QByteArray& user);
    static void showPage(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response);
};

#endif // CONTROLLER_REGCONTROLLER_H
