#ifndef HTTPSERVER_HTTPREQUESTSOURCE_H
#define HTTPSERVER_HTTPREQUESTSOURCE_H

#include <QByteArray>

namespace tarnvik {

class HttpRequest;

// Where a browser says a request comes from. A page of another site can
// make a visitor's browser send a request here - a link, a form, a script
// - with the visitor's cookie. Browsers name the source: Sec-Fetch-Site
// ("same-origin", "same-site", "cross-site", or "none" for an address
// typed or bookmarked), and older ones at least Origin or Referer.
class HttpRequestSource
{
public:
    // True when the request comes from a page of this site or from the
    // visitor directly: Sec-Fetch-Site "same-origin" or "none"; without
    // that header, an Origin - else a Referer - naming the scheme the
    // client used (HttpRequest::isSecure, which takes a trusted proxy's
    // word) and the host and port the request was sent to (its Host header). A request that carries
    // none of these headers comes from a tool, not from a page of another
    // site, and counts as from this site too.
    static bool isThisSite(const HttpRequest& request);

    // Whether the URL names this site: https when secure (else http), and
    // the host and port of the Host header value.
    static bool urlNamesSite(const QByteArray& url, const QByteArray& host, bool secure);
};

} // namespace tarnvik

#endif // HTTPSERVER_HTTPREQUESTSOURCE_H
