#ifndef CONTROLLER_REGCONTROLLER_H
#define CONTROLLER_REGCONTROLLER_H

#include "httprequesthandler.h"

// The registration form and its processing.
class RegController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
public:
    explicit RegController(QObject* parent = nullptr);

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;
};

#endif // CONTROLLER_REGCONTROLLER_H
