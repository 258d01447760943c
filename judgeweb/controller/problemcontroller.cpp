#include "problemcontroller.h"

#include "global.h"
#include "httprequest.h"
#include "httpresponse.h"
#include "judgesettings.h"
#include "judgevalues.h"
#include "matchclock.h"
#include "pagecontext.h"
#include "pagehelpers.h"
#include "problemcache.h"
#include "webcache.h"

namespace {

const int kCacheMaxAgeMs = 30000;

// What a rendering depends on besides the problem: the visitor's login,
// the match state and whether the strict rules hide the problem.
struct Visitor
{
    bool loggedIn = false;
    bool matchRunning = false;
    bool matchOver = false;
    bool hidden = false;
};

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

// Every sample, each with its number; last, so nothing set afterwards can
// read a sample's text as a tag, and with braces as references so one
// sample's text never names another's field.
void setSamples(tarnvik::Template& t, const QList<ProblemSample>& samples)
{
    t.setCondition("HasSamples", !samples.isEmpty());
    t.loop("sample", samples.size());
    for (int i = 0; i < samples.size(); ++i) {
        const QString item = QStringLiteral("sample%1.").arg(i);
        t.setVariable(item + "number", QString::number(i + 1));
        t.setVariable(item + "input", PageContext::visitorText(textFromBytes(samples.at(i).input)));
        t.setVariable(item + "output",
                      PageContext::visitorText(textFromBytes(samples.at(i).output)));
    }
}

// A statement given as PDF: embedded from an address that names its
// digest, so a new file is never shown from a browser's old copy.
void setPdf(tarnvik::Template& t, int id, const QByteArray& digest, PageLanguage language)
{
    t.setCondition("HasPdf", !digest.isEmpty());
    t.setVariable("PdfUrl", QStringLiteral("/problempdf?id=%1&amp;v=%2")
                                .arg(id)
                                .arg(QString::fromLatin1(digest.left(16))));
    t.setVariable("PdfTitle", pageText(PageText::PdfStatement, language));
    t.setVariable("PdfOpen", pageText(PageText::PdfOpen, language));
    t.setVariable("PdfNotShown", pageText(PageText::PdfNotShown, language));
}

QString render(tarnvik::Template t, int id, const ProblemCache::Entry& entry,
               const Visitor& visitor, PageLanguage language)
{
    const ProblemRecord& problem = entry.record;
    // The visitor's state first: problem texts set afterwards are never
    // read as tags of it.
    t.setCondition("IsLogin", visitor.loggedIn);
    t.setCondition("IsMatchStart", visitor.matchRunning);
    t.setCondition("IsMatchOver", visitor.matchOver);
    t.setCondition("IsHidden", visitor.hidden);
    t.setCondition("IsMissing", !visitor.hidden && !entry.found);
    t.setVariable("ProbID", QString::number(id));
    setPdf(t, id, problem.pdfDigest, language);
    // A statement that is only a PDF shows no empty text sections.
    t.setCondition("HasText", !(problem.desc.isEmpty() && problem.input.isEmpty()
                                && problem.output.isEmpty() && problem.tips.isEmpty()));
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
    setSamples(t, problem.samples);
    return t;
}

// One rendering per problem read, template (so per language) and visitor
// state: a new read of the problem makes new keys, so no rendering
// outlives the read it shows, and a page rendered for one language is
// never served to a visitor of another.
QString renderingKey(const QByteArray& path, int id, quint64 read, const QString& templateName,
                     const Visitor& visitor)
{
    return textFromBytes(path) + QString::number(id) + QLatin1Char('@') + QString::number(read)
           + QLatin1Char('/') + templateName + QLatin1Char('/')
           + QLatin1Char('0' + visitor.loggedIn) + QLatin1Char('0' + visitor.matchRunning)
           + QLatin1Char('0' + visitor.matchOver) + QLatin1Char('0' + visitor.hidden);
}

} // namespace

ProblemController::ProblemController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void ProblemController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    // The login is only looked at: reading a problem makes no session.
    PageContext page(request, response, PageContext::ExistingSession);
    const int id = request.getParameter("id").toInt();
    Visitor visitor;
    visitor.loggedIn = page.isLoggedIn();
    visitor.matchRunning = matchRunning();
    visitor.matchOver = matchOver();
    visitor.hidden = problemsHidden(page.isAdmin());

    // The problem itself is read at most once per 30 s, for every visitor,
    // and again within a second of a change by the organiser's tool; a
    // hidden one is not read at all.
    ProblemCache::Entry problem;
    if (!visitor.hidden)
        problem = problemCache->problem(id);

    // Finding the template costs no file: the template cache has it.
    const tarnvik::Template pageTemplate = page.loadTemplate(QStringLiteral("problem"));
    const QString key =
        renderingKey(request.getPath(), id, problem.serial, pageTemplate.getSourceName(), visitor);
    QString text = webCache->lookup(key, kCacheMaxAgeMs);
    if (text.isEmpty()) {
        text = render(pageTemplate, id, problem, visitor, page.language());
        webCache->store(key, text);
    }
    // An unknown problem is a page that does not exist: it says so, offers
    // no submit form, and tells tools so by its status.
    if (!visitor.hidden && !problem.found)
        response.setStatus(404, "Not found");
    page.writePage(text);
}
