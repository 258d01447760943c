#include "showprogcontroller.h"

#include "httprequest.h"
#include "judgedatabase.h"
#include "pagecontext.h"
#include "pagehelpers.h"
#include "resultcode.h"

ShowprogController::ShowprogController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void ShowprogController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    PageContext page(request, response);
    const int id = request.getParameter("id").toInt();
    tarnvik::Template t = page.loadTemplate(QStringLiteral("showprog"));

    const bool admin = page.isAdmin();
    t.setCondition("IsAdmin", admin);
    if (admin) {
        QList<QByteArray> values;
        JudgeDatabase::instance().loadSubmission(id, values);
        if (values.size() != ProgramRow::ColumnCount) {
            t.setCondition("IsError", true);
            t.setVariable("ErrorMsg", QStringLiteral("无此提交"));
        } else {
            QByteArray code = values.at(ProgramRow::Code);
            htmlEscape(code);
            t.setCondition("IsError", false);
            t.setVariable("Result", ResultCode::name(values.at(ProgramRow::Result).toInt()));
            t.setVariable("Score", textFromBytes(values.at(ProgramRow::Score)));
            t.setVariable("ProgLang", languageName(values.at(ProgramRow::Language).toInt()));
            t.setVariable("UserName", textFromBytes(values.at(ProgramRow::User)));
            t.setVariable("ProgName", textFromBytes(values.at(ProgramRow::ProblemTitle)));
            // The program goes in last: text in it that looks like one of the
            // tags above must reach the administrator as written, not filled.
            t.setVariable("ProgContent", textFromBytes(code));
        }
    }
    page.writePage(t);
}
