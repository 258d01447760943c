#include "problempdfcontroller.h"

#include "httprequest.h"
#include "httpresponse.h"
#include "judgedatabase.h"
#include "notfoundcontroller.h"
#include "pagecontext.h"
#include "pagehelpers.h"

ProblemPdfController::ProblemPdfController(NotFoundController& notFound, QObject* parent)
    : tarnvik::HttpRequestHandler(parent),
      m_notFound(notFound)
{
}

void ProblemPdfController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    bool admin = false;
    {
        // Only looks, as the problem page does.
        const PageContext page(request, response, PageContext::ExistingSession,
                               PageContext::NoContentType);
        admin = page.isAdmin();
    }
    const int id = request.getParameter("id").toInt();
    QByteArray pdf;
    if (problemsHidden(admin) || !JudgeDatabase::instance().loadProblemPdf(id, &pdf)) {
        m_notFound.service(request, response);
        return;
    }
    response.setHeader("Content-Type", "application/pdf");
    // Shown in the browser, never saved under a name the package chose.
    response.setHeader("Content-Disposition",
                       "inline; filename=\"problem-" + QByteArray::number(id) + ".pdf\"");
    // The file comes from a package: whatever it holds may load and run
    // nothing of this site, and only this site's pages may frame it. No
    // "sandbox" directive: the browsers' PDF viewers refuse to show a file
    // in a sandboxed document.
    response.setHeader("Content-Security-Policy",
                       "default-src 'none'; frame-ancestors 'self'; form-action 'none';"
                       " base-uri 'none'");
    response.setHeader("Cache-Control", "private, no-cache");
    response.write(pdf, true);
}
