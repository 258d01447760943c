#include "homecontroller.h"

#include <QSet>

#include "httprequest.h"
#include "pagecontext.h"
#include "pagehelpers.h"

namespace {

const QByteArray welcomePage = QByteArrayLiteral("/right");

// The pages the content frame may be opened on from an address. Each only
// shows something, whatever its query asks; pages that change something
// (login, logout, submit, match control) are never among them, so a link
// to the home page cannot make the visitor's browser do anything.
bool keepsQuery(const QByteArray& path)
{
    static const QSet<QByteArray> pages = {"/problem", "/status", "/standing", "/showprog"};
    return pages.contains(path);
}

bool isContentPage(const QByteArray& path)
{
    static const QSet<QByteArray> pages = {"/right", "/faq", "/problemset", "/reg"};
    return pages.contains(path) || keepsQuery(path);
}

} // namespace

HomeController::HomeController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

QByteArray HomeController::contentAddress(const QByteArray& view)
{
    const int queryStart = view.indexOf('?');
    const QByteArray path = queryStart < 0 ? view : view.left(queryStart);
    if (!isContentPage(path))
        return welcomePage;
    return keepsQuery(path) ? view : path;
}

void HomeController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    PageContext page(request, response);
    tarnvik::Template t = page.loadTemplate(QStringLiteral("index"));
    // "/?view=/problem?id=1001" opens the home page with that page in the
    // content frame: every content page has an address of its own that
    // survives a reload, a bookmark and a shared link.
    const QByteArray address = contentAddress(request.getParameter("view"));
    t.setVariable("MainPage", PageContext::visitorHtml(textFromBytes(address)));
    page.writePage(t);
}
