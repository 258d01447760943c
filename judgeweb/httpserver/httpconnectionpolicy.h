#ifndef HTTPSERVER_HTTPCONNECTIONPOLICY_H
#define HTTPSERVER_HTTPCONNECTIONPOLICY_H

#include "httpconnectioncounter.h"
#include "httptrustedproxy.h"

class QSettings;

namespace tarnvik {

// What the "listener" group says about holding connections and about the
// clients behind them, read once when the pool is made and shared
// read-only by every connection handler (the per-address count locks for
// itself):
//   keepAliveTimeout          ms a connection may wait idle for its next
//                             request (5000)
//   maxConnectionsPerAddress  connections one client address may hold at
//                             once; 0 = no limit (0)
//   trustedProxy              reverse proxies whose X-Forwarded-For and
//                             X-Forwarded-Proto are believed (empty)
class HttpConnectionPolicy
{
public:
    explicit HttpConnectionPolicy(const QSettings* settings);

    int keepAliveTimeoutMs() const { return m_keepAliveTimeoutMs; }
    HttpConnectionCounter& counter() { return m_counter; }
    const HttpTrustedProxy& trustedProxy() const { return m_trustedProxy; }

private:
    const int m_keepAliveTimeoutMs;
    HttpConnectionCounter m_counter;
    const HttpTrustedProxy m_trustedProxy;
};

} // namespace tarnvik

#endif // HTTPSERVER_HTTPCONNECTIONPOLICY_H
