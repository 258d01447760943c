#ifndef TESTS_HTTPSERVER_FUNCTIONHANDLER_H
#define TESTS_HTTPSERVER_FUNCTIONHANDLER_H

#include "httprequesthandler.h"

#include <functional>

namespace tarnvik {
class HttpRequest;
class HttpResponse;
} // namespace tarnvik

// A request handler that runs a given function, so each test can state
// its own answer. The function runs on connection threads: whatever it
// shares with the test must be guarded.
class FunctionHandler : public tarnvik::HttpRequestHandler
{
public:
    using Function = std::function<void(tarnvik::HttpRequest&, tarnvik::HttpResponse&)>;

    explicit FunctionHandler(Function function)
        : function(std::move(function))
    {
    }

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override
    {
        function(request, response);
    }

private:
    const Function function;
};

#endif // TESTS_HTTPSERVER_FUNCTIONHANDLER_H
