/*
 * Writes computed standings out as CSV, as the ICPC tab-separated results layout, or as one HTML
 * page with its style inline. Every problem cell comes from Standings::cellText, so the files show
 * what the standings page shows. Each format escapes text its own way, and every result is
 * returned as UTF-8 bytes.
 */
#include "standingsexport.h"

#include "matchmode.h"

#include <QDateTime>
#include <QStringList>

namespace {

QString csvField(const QString& text)
{
    // A field is quoted only when it holds a comma, a quote or a line break, and inner quotes are
    // doubled: a"b,c becomes "a""b,c".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QLatin1String("\"\""))
           + QLatin1Char('"');
}

// A name in a tab-separated line: tabs and line breaks would move columns.
QString tsvField(QString text)
{
    // Replaced rather than escaped, as this layout has no quoting: a name with a tab comes out
    // with a space.
    for (const QChar c : {QChar('\t'), QChar('\n'), QChar('\r')})
        text.replace(c, QLatin1Char(' '));
    return text;
}

QStringList cellTexts(const Standings::Line& line, int mode)
{
    QStringList cells;
    for (const Standings::Cell& cell : line.cells)
        cells << Standings::cellText(cell, mode);
    return cells;
}

QString localTime(qint64 ms)
{
    // Formats in the process's local time zone; 0 or less, an unset time, gives an empty string.
    return ms > 0 ? QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd hh:mm"))
                  : QString();
}

// The whole style sheet goes inside the page; when printed, the header row repeats on each page
// and rows are not split across pages.
const char* const pageStyle =
    "body{font-family:system-ui,-apple-system,\"Segoe UI\",\"Noto Sans CJK SC\",sans-serif;"
    "color:#1f2937;margin:24px;}"
    "h1{color:#1d4ed8;font-size:22px;margin:0 0 4px;}"
    "p.meta{color:#6b7280;margin:0 0 16px;}"
    "table{border-collapse:collapse;width:100%;font-variant-numeric:tabular-nums;}"
    "th,td{border:1px solid #e5e7eb;padding:6px 10px;text-align:center;}"
    "thead th{background:#f3f5f9;}"
    "td.name{text-align:left;}"
    "td.ok{color:#15803d;font-weight:700;background:#ecfdf3;}"
    "td.bad{color:#b91c1c;font-weight:700;background:#fef2f2;}"
    "ul.legend{color:#6b7280;margin-top:16px;padding-left:20px;}"
    "@media print{body{margin:0;}thead{display:table-header-group;}tr{break-inside:avoid;}}";

QString cellClass(const QString& text)
{
    // Solved mode-2 cells get the accepted style and "-N" the rejected one; a bare "-", a
    // pending-only cell and a score get no class.
    if (text.startsWith(QLatin1Char('+')))
        return QStringLiteral(" class=\"ok\"");
    if (text.size() > 1 && text.at(0) == QLatin1Char('-') && text.at(1).isDigit())
        return QStringLiteral(" class=\"bad\"");
    return QString();
}

QString tableHtml(const QVector<Standings::Line>& lines,
                  const QList<StandingsExport::Column>& columns, int mode)
{
    QString html = QStringLiteral("<table><thead><tr><th>序号</th><th>姓名</th>");
    // Column numbers are ints and need no escaping; titles, names and cell texts are escaped.
    for (const StandingsExport::Column& column : columns)
        html +=
            QStringLiteral("<th>%1<br>%2</th>").arg(column.id).arg(column.title.toHtmlEscaped());
    html += QStringLiteral("<th>%1</th><th>时间</th></tr></thead><tbody>")
                .arg(mode == MatchMode::Acm ? QStringLiteral("AC数") : QStringLiteral("总分"));
    for (const Standings::Line& line : lines) {
        html += QStringLiteral("<tr><td>%1</td><td class=\"name\">%2</td>")
                    .arg(line.rank)
                    .arg(line.user.toHtmlEscaped());
        for (const QString& cell : cellTexts(line, mode))
            html += QStringLiteral("<td%1>%2</td>").arg(cellClass(cell), cell.toHtmlEscaped());
        // Mode Noi shows a dash in the time column instead of the penalty.
        html +=
            QStringLiteral("<td>%1</td><td>%2</td></tr>")
                .arg(line.total)
                .arg(mode == MatchMode::Noi ? QStringLiteral("-") : QString::number(line.penalty));
    }
    return html + QStringLiteral("</tbody></table>");
}

QString legendHtml(const MatchRecord& match)
{
    // The mode-2 legend states the match's penaltyMinutes, which agrees with the table only when
    // the lines were computed with that same value.
    if (match.mode != MatchMode::Acm)
        return QStringLiteral("<ul class=\"legend\"><li>按总分从高到低排名，相同时按用时从少到多。"
                              "</li></ul>");
    return QStringLiteral(
               "<ul class=\"legend\"><li>+ 通过，+N 错误提交 N 次后通过，-N 错误提交 N 次"
               "尚未通过，- 没有提交。</li><li>按通过题数从多到少排名，相同时按用时从少到多，"
               "再按最后一题通过得早者在前；用时为每道通过的题的通过分钟数加上通过前每次错误提交"
               " %1 分钟。</li></ul>")
        .arg(match.penaltyMinutes);
}

} // namespace

QByteArray StandingsExport::csv(const QVector<Standings::Line>& lines, const QList<Column>& columns,
                                int mode)
{
    QStringList header = {QStringLiteral("rank"), QStringLiteral("name"),
                          mode == MatchMode::Acm ? QStringLiteral("solved")
                                                 : QStringLiteral("total"),
                          QStringLiteral("penalty")};
    // The header has one entry per column while each row has one per cell of the rules, so both
    // must come from the same problem list to line up.
    for (const Column& column : columns)
        header << QString::number(column.id);
    // Lines end in CRLF as RFC 4180 asks; the numeric fields never need quoting.
    QString text = header.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const Standings::Line& line : lines) {
        QStringList fields = {QString::number(line.rank), csvField(line.user),
                              QString::number(line.total), QString::number(line.penalty)};
        for (const QString& cell : cellTexts(line, mode))
            fields << csvField(cell);
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QByteArray StandingsExport::tsv(const QVector<Standings::Line>& lines, int mode)
{
    QString text = QStringLiteral("results\t1\n");
    for (const Standings::Line& line : lines) {
        // The empty award field is the double tab; the last field is 0 outside mode 2, and lines
        // end in a bare LF.
        text += QStringLiteral("%1\t%2\t\t%3\t%4\t%5\n")
                    .arg(tsvField(line.user))
                    .arg(line.rank)
                    .arg(line.total)
                    .arg(line.penalty)
                    .arg(mode == MatchMode::Acm ? line.lastSolveMinute : 0);
    }
    return text.toUtf8();
}

QByteArray StandingsExport::html(const QVector<Standings::Line>& lines,
                                 const QList<Column>& columns, const MatchRecord& match)
{
    // A match that exists shows its number, its start and its end or a not-yet-ended note;
    // otherwise the caption notes that no match has started.
    const QString when =
        match.exists()
            ? QStringLiteral("第 %1 场比赛：%2 至 %3")
                  .arg(match.id)
                  .arg(localTime(match.startMs), match.endMs() > 0 ? localTime(match.endMs())
                                                                   : QStringLiteral("（尚未结束）"))
            : QStringLiteral("没有开始过的比赛");
    // Only the caption is escaped here: the table and the legend are HTML already and escape their
    // own text.
    const QString page =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                       "<title>比赛排名</title><style>%1</style></head><body>"
                       "<h1>比赛排名</h1><p class=\"meta\">%2</p>%3%4</body></html>\n")
            .arg(QLatin1String(pageStyle), when.toHtmlEscaped(),
                 tableHtml(lines, columns, match.mode), legendHtml(match));
    return page.toUtf8();
}
