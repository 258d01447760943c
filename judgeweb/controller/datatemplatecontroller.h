#ifndef CONTROLLER_DATATEMPLATECONTROLLER_H
#define CONTROLLER_DATATEMPLATECONTROLLER_H

#include <QByteArray>

#include "httprequesthandler.h"

// Renders an informational page whose template is named after its path.
// Such pages show their administrator sections to everyone and never the
// running-match sections.
class DataTemplateController : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
public:
    explicit DataTemplateController(QObject* parent = nullptr);

    void render(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response,
                const QByteArray& templateName) const;
};

#endif // CONTROLLER_DATATEMPLATECONTROLLER_H
