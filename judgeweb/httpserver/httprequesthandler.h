#ifndef HTTPSERVER_HTTPREQUESTHANDLER_H
#define HTTPSERVER_HTTPREQUESTHANDLER_H

#include <QObject>

namespace tarnvik {

class HttpRequest;
class HttpResponse;

// Base class of everything that answers HTTP requests. One object serves
// many connection threads at once, so subclasses keep per-request state on
// the stack or guard what they share.
class HttpRequestHandler : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(HttpRequestHandler)
public:
    explicit HttpRequestHandler(QObject* parent = nullptr);
    ~HttpRequestHandler() override;

    // Answers one request. The default answers "501 not implemented".
    virtual void service(HttpRequest& request, HttpResponse& response);
};

} // namespace tarnvik

#endif // HTTPSERVER_HTTPREQUESTHANDLER_H
