#include "problemcontroller.h"

#include "global.h"
#include "httprequest.h"
#include "judgedatabase.h"
#include "judgesettings.h"
#include "judgevalues.h"
#include "pagecontext.h"
#include "pagehelpers.h"
#include "webcache.h"

namespace {

const int kCacheMaxAgeMs = 30000;

QString htmlText(QByteArray text)
{
    return textFromBytes(textToHtml(text));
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
    const QString cacheKey = textFromBytes(request.getPath() + rawId);
    const QString cached = webCache->lookup(cacheKey, kCacheMaxAgeMs);
    if (!cached.isEmpty()) {
        // Served to every visitor as it is, so no session is looked up; the
        // same content type as on a miss, so the browser decodes it alike.
        PageContext cachedPage(request, response, PageContext::NoSession);
        cachedPage.writePage(cached);
        return;
    }

    PageContext page(request, response);
    tarnvik::Template t = page.loadTemplate(QStringLiteral("problem"));
    const int id = rawId.toInt();

    ProblemRecord problem;
    JudgeDatabase::instance().loadProblem(id, problem);

    t.setCondition("IsLogin", page.isLoggedIn());
    t.setCondition("IsMatchStart", matchStarted);
    t.setVariable("ProbID", QString::number(id));
    t.setVariable("ProbName", textFromBytes(problem.title));
    t.setVariable("Desc", textFromBytes(problem.desc));
    t.setVariable("Input", htmlText(problem.input));
    t.setVariable("Output", htmlText(problem.output));
    t.setVariable("InputSample", textFromBytes(problem.sampleinput));
    t.setVariable("OutputSample", textFromBytes(problem.sampleoutput));
    t.setVariable("Tip", htmlText(problem.tips));
    t.setVariable("TimLimit", QString::number(problem.timeLimit));
    t.setVariable("MemLimit", QString::number(problem.memoryLimit));
    setLanguages(t);

    webCache->store(cacheKey, t);
    page.writePage(t);
}
