#ifndef TESTS_HTTPSERVER_HTTPSERVERTESTACCESS_H
#define TESTS_HTTPSERVER_HTTPSERVERTESTACCESS_H

#include "httpconnectionhandlerpool.h"
#include "httplistener.h"

namespace tarnvik {

// What the tests read inside the listener and its pool, which the server
// itself never asks for. A friend of both classes.
class HttpServerTestAccess
{
public:
    static int handlerCount(const HttpConnectionHandlerPool& pool) { return pool.handlerCount(); }
    static int idleHandlerCount(const HttpConnectionHandlerPool& pool)
    {
        return pool.idleHandlerCount();
    }
    static bool isSslEnabled(const HttpConnectionHandlerPool& pool) { return pool.isSslEnabled(); }

    // The same of a listener's pool; the listener must be listening.
    static int handlerCount(const HttpListener& listener)
    {
        return handlerCount(*listener.getPool());
    }
    static int idleHandlerCount(const HttpListener& listener)
    {
        return idleHandlerCount(*listener.getPool());
    }
    static bool isSslEnabled(const HttpListener& listener)
    {
        return isSslEnabled(*listener.getPool());
    }
};

} // namespace tarnvik

#endif // TESTS_HTTPSERVER_HTTPSERVERTESTACCESS_H
