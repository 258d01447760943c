#ifndef CONTROLLER_LOGOUTCONTROLLER_H
#define CONTROLLER_LOGOUTCONTROLLER_H

#include "httprequesthandler.h"

// Forgets the login of the visitor's session and returns to the home page.
class LogoutController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
public:
    explicit LogoutController(QObject* parent = nullptr);

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;
};

#endif // CONTROLLER_LOGOUTCONTROLLER_H
