#include "problemcontroller.h"

#include "global.h"
#include "httprequest.h"
#include "httpresponse.h"
#include "judgedatabase.h"
#include "judgevalues.h"
#include "pagehelpers.h"
#include "judgesettings.h"
#include "pagecontext.h"
#include "pagerules.h"
#include "webcache.h"

namespace {

const int kCacheMaxAgeMs = 30000;

QString htmlText(QByteArray text)
{
    return PageRules::textFromBytes(textToHtml(text));
}

void setLanguages(tarnvik::Template& t)
{
    const QStringList& valid = judgeSettings.valid();
    const int compilerCount = judgeSettings.compilers().size();
    t.loop("language", valid.size());
    for (int i = 0; i < valid.size(); ++i) {
        const int number = valid.at(i).toInt();
        if (number < 0 || number >= compilerCount)
            continue;
        const QString item = QStringLiteral("language%1.").arg(i);
        t.setVariable(item + "id", valid.at(i));
        t.setVariable(item + "name", judgeSettings.compilers().at(number).name);
    }
}

} // namespace

ProblemController::ProblemController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void ProblemController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    const QByteArray rawId = request.getParameter("id");
    const QString cacheKey = PageRules::textFromBytes(request.getPath() + rawId);
    const QString cached = webCache->lookup(cacheKey, kCacheMaxAgeMs);
    if (!cached.isEmpty()) {
        // The same page as on a miss, so the browser decodes it the same way.
        response.setHeader("Content-Type", "text/html; charset=UTF-8");
        response.write(cached.toUtf8(), true);
        return;
    }

    PageContext page(request, response);
    page.setHtmlContentType();
    tarnvik::Template t = page.loadTemplate(QStringLiteral("problem"));
    const int id = rawId.toInt();

    ProblemRecord problem;
    JudgeDatabase::instance().loadProblem(id, problem);

    t.setCondition("IsLogin", page.isLoggedIn());
    t.setCondition("IsMatchStart", matchStarted);
    t.setVariable("ProbID", QString::number(id));
    t.setVariable("ProbName", PageRules::textFromBytes(problem.title));
    t.setVariable("Desc", PageRules::textFromBytes(problem.desc));
    t.setVariable("Input", htmlText(problem.input));
    t.setVariable("Output", htmlText(problem.output));
    t.setVariable("InputSample", PageRules::textFromBytes(problem.sampleinput));
    t.setVariable("OutputSample", PageRules::textFromBytes(problem.sampleoutput));
    t.setVariable("Tip", htmlText(problem.tips));
    t.setVariable("TimLimit", QString::number(problem.timeLimit));
    t.setVariable("MemLimit", QString::number(problem.memoryLimit));
    setLanguages(t);

    webCache->store(cacheKey, t);
    page.writePage(t);
}
