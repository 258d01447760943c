#ifndef CONTROLLER_REQUESTMAPPER_H
#define CONTROLLER_REQUESTMAPPER_H

#include <QByteArray>
#include <QHash>
#include <QPointer>

#include <functional>

#include "datatemplatecontroller.h"
#include "homecontroller.h"
#include "httprequesthandler.h"
#include "leftcontroller.h"
#include "livecontroller.h"
#include "logincontroller.h"
#include "logoutcontroller.h"
#include "notfoundcontroller.h"
#include "problemcontroller.h"
#include "problempdfcontroller.h"
#include "problemsetcontroller.h"
#include "regcontroller.h"
#include "rejudgecontroller.h"
#include "resultscontroller.h"
#include "showprogcontroller.h"
#include "standingcontroller.h"
#include "statuscontroller.h"
#include "submitcontroller.h"
#include "turngate.h"

namespace tarnvik {
class StaticFileController;
}

// The one handler the HTTP server calls for every request: routes by exact
// path to a page, falls back to the static files, and keeps the visitor's
// name in the log lines of the request.
class RequestMapper : public tarnvik::HttpRequestHandler
{
    Q_OBJECT
    Q_DISABLE_COPY(RequestMapper)
public:
    explicit RequestMapper(QObject* parent = nullptr);
    ~RequestMapper() override;

    void service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response) override;

private:
    using Page = std::function<void(tarnvik::HttpRequest&, tarnvik::HttpResponse&)>;

    // How a page is served: at once, or after waiting its turn at the
    // gate of the pages that compute from the database.
    enum Admission { AtOnce, TakesATurn };

    void addPage(const QByteArray& path, tarnvik::HttpRequestHandler& controller,
                 Admission admission = AtOnce);
    void route(const QByteArray& path, tarnvik::HttpRequest& request,
               tarnvik::HttpResponse& response);

    // Declaration order is construction order.
    TurnGate m_databasePages;
    HomeController m_home;
    LoginController m_login;
    DataTemplateController m_dataTemplate;
    LeftController m_left;
    RegController m_reg;
    ProblemsetController m_problemset;
    LogoutController m_logout;
    StatusController m_status;
    StandingController m_standing;
    ProblemController m_problem;
    SubmitController m_submit;
    ShowprogController m_showprog;
    NotFoundController m_notFound;
    ProblemPdfController m_problemPdf{m_notFound};
    LiveController m_live;
    RejudgeController m_rejudge;
    ResultsController m_results;

    // Exact path → page; filled by the constructor and only read afterwards,
    // so every connection thread may look up at once.
    QHash<QByteArray, Page> m_routes;
    // The file controller that sends unknown addresses to m_notFound. At
    // exit the application deletes it before the mapper, so the mapper
    // only unhooks itself from one that still exists.
    QPointer<tarnvik::StaticFileController> m_files;
};

#endif // CONTROLLER_REQUESTMAPPER_H
