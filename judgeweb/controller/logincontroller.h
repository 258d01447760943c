#ifndef CONTROLLER_LOGINCONTROLLER_H
#define CONTROLLER_LOGINCONTROLLER_H

#include "httprequesthandler.h"

// The login form's target: marks the session as logged in when the
// credentials match, and always sends the browser back to the side panel;
// after a failed attempt to the side panel that says so and keeps the name.
class LoginController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
public:
    explicit LoginController(QObject* parent = nullptr);

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;
};

#endif // CONTROLLER_LOGINCONTROLLER_H
