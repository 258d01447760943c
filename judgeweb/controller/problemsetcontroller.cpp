/*
 * Builds the list of the current match's problems. It loads the problems unless the strict rules
 * hide them and fills the "problemset" template with one loop item per problem. Accepted and
 * submitted counts, with links to the status page, appear only when results are not withheld;
 * otherwise each cell shows "?".
 */
#include "problemsetcontroller.h"

#include <cmath>

#include "judgedatabase.h"
#include "judgevalues.h"
#include "matchclock.h"
#include "pagecontext.h"
#include "pagehelpers.h"
#include "resultcode.h"

namespace {

QString correctPercent(int accepted, int submitted)
{
    // Zero submissions give "0" instead of dividing by zero.
    if (submitted == 0)
        return QStringLiteral("0");
    const double percent = accepted * 100.0 / submitted;
    // Rounds half up. For example, 1 of 3 gives 33.3 and shows 33, 1 of 8 gives 12.5 and shows 13,
    // and 2 of 3 gives 66.7 and shows 67.
    return QString::number(qint64(std::floor(percent + 0.5)));
}

} // namespace

ProblemsetController::ProblemsetController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void ProblemsetController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    // Uses the defaults, so a first visit gets a session and the page is declared as HTML.
    PageContext page(request, response);
    // Under the strict rules contestants see no problem before the start.
    const bool hidden = problemsHidden(page.isAdmin());
    QList<ProblemRecord> problems;
    // A hidden list costs no database read and leaves the status empty; with no problems loaded,
    // IsProbList is false.
    const QString loadStatus =
        hidden ? QString() : JudgeDatabase::instance().loadMatchProblems(problems);

    tarnvik::Template t = page.loadTemplate(QStringLiteral("problemset"));

    const bool running = matchRunning();
    t.setCondition("IsLogin", page.isLoggedIn());
    t.setCondition("IsMatchStart", running);
    t.setCondition("IsHidden", hidden);
    t.setCondition("IsProbList", !problems.isEmpty());
    t.setVariable("ErrorMsg", loadStatus);

    t.loop("probinfo", problems.size());
    // Decided once for the whole table, so every row shows either all numbers or all "?".
    const bool showStatistics = !resultsWithheld(page.isAdmin(), running);
    for (int i = 0; i < problems.size(); ++i) {
        const ProblemRecord& p = problems.at(i);
        const QString item = QStringLiteral("probinfo%1.").arg(i);
        const QString id = QString::number(p.id);
        // Bh is the 1-based position in the list, separate from the problem's database id.
        t.setVariable(item + "Bh", QString::number(i + 1));
        t.setVariable(item + "Id", id);
        t.setVariable(item + "ProbName", textFromBytes(p.title));
        if (showStatistics) {
            t.setVariable(item + "AcTotal", QStringLiteral("<a href='/status?res=%1&p=%2'>%3</a>")
                                                .arg(QString::number(ResultCode::Accepted), id,
                                                     QString::number(p.acceptedCount)));
            t.setVariable(item + "SubTotal", QStringLiteral("<a href='/status?p=%1'>%2</a>")
                                                 .arg(id, QString::number(p.submitCount)));
            t.setVariable(item + "CorrectPercent", correctPercent(p.acceptedCount, p.submitCount));
        } else {
            // Placeholders keep every column filled while the numbers are withheld.
            t.setVariable(item + "AcTotal", QStringLiteral("?"));
            t.setVariable(item + "SubTotal", QStringLiteral("?"));
            t.setVariable(item + "CorrectPercent", QStringLiteral("?"));
        }
    }
    page.writePage(t);
}
