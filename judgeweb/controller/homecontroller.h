#ifndef CONTROLLER_HOMECONTROLLER_H
#define CONTROLLER_HOMECONTROLLER_H

#include <QByteArray>

#include "httprequesthandler.h"

// The home page: the "index" template, with the page its address names
// ("view") in the content frame.
class HomeController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
public:
    explicit HomeController(QObject* parent = nullptr);

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;

    // The address the content frame opens for a "view" parameter: a page
    // that only shows something (with its query where the page reads one),
    // or the welcome page for anything else.
    static QByteArray contentAddress(const QByteArray& view);
};

#endif // CONTROLLER_HOMECONTROLLER_H
