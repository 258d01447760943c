// Theory of operation: the road of one request.
//
// The listener (HttpListener, main thread) accepts a TCP connection and asks
// its pool (HttpConnectionHandlerPool) for an idle connection handler; when
// all "maxThreads" are busy it answers 503 itself. The socket descriptor
// goes by a queued call to the chosen HttpConnectionHandler, which owns a
// thread of its own and serves that connection there from now on.
//
// On that thread the handler feeds the socket's bytes into an HttpRequest
// until it is complete, creates an HttpResponse bound to the socket and calls
// RequestMapper::service (below) - the one object the HTTP server knows of
// the judge. The mapper asks the PageContext for the visitor's name without
// creating a session, puts it into the logger's per-thread "currentUser",
// and looks the exact path up in its route table: a page controller, or,
// for any other path beginning with "/", the StaticFileController.
//
// The pages every contestant reloads (status, standings, problem set...)
// first wait their turn at a gate with a few places ("pagesAtOnce" in
// config.ini), so a crowd of them never shares the processors all at once,
// and send their bytes after leaving it.
//
// A page controller opens its own PageContext (session, login, template by
// the browser's languages), reads the judge database through JudgeDatabase
// (one pooled SQLite connection per thread), fills the template and writes
// it as the last part of the response. Back in the mapper the thread's log
// buffer and variables are cleared; the connection handler finishes the
// response and keeps the connection for the next request or closes it.

#include "requestmapper.h"

#include "filelogger.h"
#include "global.h"
#include "httprequest.h"
#include "httpresponse.h"
#include "judgedatabase.h"
#include "logger.h"
#include "pagecontext.h"
#include "staticfilecontroller.h"

RequestMapper::RequestMapper(QObject* parent)
    : tarnvik::HttpRequestHandler(parent),
      m_databasePages(JudgeDatabase::instance().options().pagesAtOnce)
{
    addPage("/", m_home);
    // Served from the web cache; rarely computed.
    addPage("/problem", m_problem);
    // A statement given as PDF: big, and read once per visitor.
    addPage("/problempdf", m_problemPdf);
    // Pages that change something keep no visitor waiting behind a page
    // that only reads; they are few.
    addPage("/submit", m_submit);
    addPage("/check", m_login); // the login form's target
    addPage("/logout", m_logout);
    addPage("/reg", m_reg);
    addPage("/rejudge", m_rejudge);
    // What every contestant reloads during a contest.
    addPage("/status", m_status, TakesATurn);
    addPage("/standing", m_standing, TakesATurn);
    addPage("/left", m_left, TakesATurn);
    addPage("/problemset", m_problemset, TakesATurn);
    addPage("/adminproblem", m_problemset, TakesATurn); // the same page
    addPage("/showprog", m_showprog, TakesATurn);
    addPage("/live", m_live, TakesATurn);
    addPage("/results", m_results, TakesATurn);
    // Informational pages render the template named after their path.
    for (const QByteArray& name : {QByteArray("right"), QByteArray("faq")}) {
        m_routes.insert('/' + name, [this, name](tarnvik::HttpRequest& request,
                                                 tarnvik::HttpResponse& response) {
            m_dataTemplate.render(request, response, name);
        });
    }
    // Addresses that name no page and no file get a page with the
    // navigation, still with status 404.
    m_files = staticFileController;
    if (m_files)
        m_files->setNotFoundHandler(&m_notFound);
}

RequestMapper::~RequestMapper()
{
    if (m_files)
        m_files->setNotFoundHandler(nullptr);
}

void RequestMapper::addPage(const QByteArray& path, tarnvik::HttpRequestHandler& controller,
                            Admission admission)
{
    if (admission == AtOnce) {
        m_routes.insert(
            path, [&controller](tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) {
                controller.service(request, response);
            });
        return;
    }
    m_routes.insert(
        path, [this, &controller](tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) {
            response.holdOutput();
            {
                const TurnGate::Turn turn(m_databasePages);
                controller.service(request, response);
            }
            // The place is free again before a slow reader can keep this
            // thread writing.
            response.sendHeldOutput();
        });
}

void RequestMapper::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    const QByteArray path = request.getPath();
    {
        // Only looks: the mapper never creates a session, but a valid cookie
        // is refreshed here whatever the page does with it. A login that
        // judgectl ended (a disabled or removed account, a new password)
        // ends here, before any page sees it.
        PageContext visitor(request, response, PageContext::ExistingSession,
                            PageContext::NoContentType);
        visitor.endLoginIfRevoked();
        tarnvik::Logger::set(QStringLiteral("currentUser"), visitor.userName());
        tarnvik::Logger::set(QStringLiteral("clientAddress"), visitor.clientAddress());
    }
    // Every answer, pages and files alike: no guessing of content types, no
    // framing by other sites (the home page frames its own pages), and no
    // addresses of this site in requests to others.
    response.setHeader("X-Content-Type-Options", "nosniff");
    response.setHeader("X-Frame-Options", "SAMEORIGIN");
    response.setHeader("Referrer-Policy", "same-origin");

    route(path, request, response);

    // Connection threads are reused: nothing of this request may show up in
    // the log lines of the next one.
    if (logger)
        logger->clear(true, true);
}

void RequestMapper::route(const QByteArray& path, tarnvik::HttpRequest& request,
                          tarnvik::HttpResponse& response)
{
    // Exact, case-sensitive paths: "/problem/" and "/Problem" are not pages.
    const auto page = m_routes.constFind(path);
    if (page != m_routes.constEnd()) {
        page.value()(request, response);
    } else if (path.startsWith('/')) {
        staticFileController->service(request, response);
    } else {
        m_notFound.service(request, response);
    }
}
