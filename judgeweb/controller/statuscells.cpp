/*
 * Turns one submission, read from a flat status row or from a live-update state, into the text
 * cells of one status-list row. statusCells fills the identity cells, then setTimes and
 * setVerdict; the VerdictPolicy decides per user and submit time whether the verdict is shown,
 * received-only or frozen. The page template and the JSON of the live updates both read these
 * cells, and rowJson builds on verdictJson, so a withheld verdict leaves out the same fields in
 * both.
 */
#include "statuscells.h"

#include "judgedatabase.h"
#include "judgevalues.h"
#include "matchmode.h"
#include "pagehelpers.h"
#include "resultcode.h"
#include "verdictpolicy.h"

namespace {

QString scoreText(const QByteArray& score)
{
    // Exact byte comparison: only the score "100" counts as accepted (+1); any other text,
    // including empty, shows -1.
    if (matchMode == MatchMode::Acm)
        return score == "100" ? QStringLiteral("+1") : QStringLiteral("-1");
    return textFromBytes(score);
}

QString memoryText(const QByteArray& bytes)
{
    const quint32 memory = bytes.toUInt();
    // Shifting right by 10 gives whole kilobytes, truncated: 1536000 bytes shows as "1500 KB".
    // Text that is not a number reads as 0.
    return QStringLiteral("%1 KB").arg(memory >> 10);
}

QString queueText(int position, PageLanguage language)
{
    // A position of 0 or less means no queue place is known, so the cell stays empty.
    return position > 0 ? pageText(PageText::QueuePlace, language).arg(position) : QString();
}

// When the submission was made, as far as the match shows it.
void setTimes(StatusCells& cells, const StatusEntry& entry)
{
    const QString submitted = textFromBytes(entry.submitTime);
    // An olympiad shows no submission times; the strict rules count only
    // what was submitted since the start.
    const bool noi = matchMode == MatchMode::Noi;
    const bool timeless = noi || (strictContestRules && !submittedSinceMatchStart(submitted));
    cells.minute =
        timeless ? QStringLiteral("-") : QString::number(minutesSinceMatchStart(submitted));
    // An empty submitted time also empties the "m" field of rowJson.
    cells.submitted = noi ? QString() : submitted;
}

void setVerdict(StatusCells& cells, const StatusEntry& entry, VerdictView view,
                PageLanguage language)
{
    // On this path queue, score, runTime and memory stay empty and verdictShown stays false, so
    // verdictJson omits them. The state is "final" even though judging may still go on.
    if (view != VerdictView::Shown) {
        // Nothing more is told until the match ends or the freeze is lifted.
        cells.result = pageText(
            view == VerdictView::Received ? PageText::Received : PageText::Frozen, language);
        cells.color = QStringLiteral("#909090");
        cells.state = QStringLiteral("final");
        return;
    }
    cells.verdictShown = true;
    cells.result = resultName(entry.result, language);
    cells.color = ResultCode::color(entry.result);
    cells.state =
        ResultCode::isFinal(entry.result) ? QStringLiteral("final") : QStringLiteral("pending");
    cells.queue = queueText(entry.queuePosition, language);
    cells.score = scoreText(entry.score);
    cells.runTime = textFromBytes(entry.time) + QStringLiteral(" ms");
    cells.memory = memoryText(entry.memory);
}

} // namespace

StatusEntry StatusEntry::fromRow(const QList<QByteArray>& values, int base)
{
    using namespace StatusRow;
    // QList::value gives an empty QByteArray past the end, so a short list yields empty texts and
    // zero numbers rather than a crash.
    const auto value = [&](Column c) { return values.value(base + c); };
    StatusEntry entry;
    entry.id = value(Id).toInt();
    entry.problemTitle = value(ProblemTitle);
    entry.language = value(Language).toInt();
    entry.user = value(User);
    entry.result = value(Result).toInt();
    entry.submitTime = value(SubmitTime);
    entry.problemId = value(ProblemId);
    entry.score = value(Score);
    entry.time = value(Time);
    entry.memory = value(Memory);
    return entry;
}

StatusEntry StatusEntry::fromState(const SubmissionState& state)
{
    StatusEntry entry;
    entry.id = state.id;
    entry.user = state.user;
    entry.result = state.result;
    entry.submitTime = state.submitTime;
    entry.score = state.score;
    entry.time = state.time;
    entry.memory = state.memory;
    entry.queuePosition = state.queuePosition;
    return entry;
}

StatusCells statusCells(const StatusEntry& entry, const VerdictPolicy& policy,
                        PageLanguage language)
{
    StatusCells cells;
    cells.row = policy.isOwn(entry.user) ? QStringLiteral("mine") : QString();
    cells.id = QString::number(entry.id);
    cells.problemId = textFromBytes(entry.problemId);
    cells.problemTitle = textFromBytes(entry.problemTitle);
    cells.language = languageName(entry.language, language);
    cells.program = policy.mayOpenProgram(entry.user);
    cells.user = textFromBytes(entry.user);
    setTimes(cells, entry);
    // The view depends on whose submission it is and when it was made, so two rows of one page can
    // differ.
    setVerdict(cells, entry, policy.viewOf(entry.user, textFromBytes(entry.submitTime)), language);
    return cells;
}

QString StatusCells::languageHtml() const
{
    if (!program)
        return language;
    // The id is the decimal text set by statusCells, so the link names the same submission.
    return QStringLiteral("<a class=\"showprog fancybox.ajax\" href=\"showprog?id=%1\">%2</a>")
        .arg(id, language);
}

QJsonObject StatusCells::verdictJson() const
{
    QJsonObject json;
    // Sent as a number, converted back from the cell text; an empty id becomes 0.
    json.insert(QStringLiteral("id"), id.toInt());
    json.insert(QStringLiteral("state"), state);
    json.insert(QStringLiteral("result"), result);
    json.insert(QStringLiteral("color"), color);
    if (!verdictShown)
        return json;
    json.insert(QStringLiteral("queue"), queue);
    json.insert(QStringLiteral("score"), score);
    json.insert(QStringLiteral("etime"), runTime);
    json.insert(QStringLiteral("mem"), memory);
    return json;
}

QJsonObject StatusCells::rowJson() const
{
    // Starting from verdictJson means a withheld row also carries no score, time, memory or queue
    // place.
    QJsonObject json = verdictJson();
    json.insert(QStringLiteral("row"), row);
    json.insert(QStringLiteral("pid"), problemId);
    json.insert(QStringLiteral("probName"), problemTitle);
    json.insert(QStringLiteral("lang"), language);
    json.insert(QStringLiteral("program"), program);
    json.insert(QStringLiteral("user"), user);
    json.insert(QStringLiteral("time"), minute);
    json.insert(QStringLiteral("m"), submitted);
    return json;
}
