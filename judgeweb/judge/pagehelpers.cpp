#include "pagehelpers.h"

#include "judgesettings.h"
#include "judgevalues.h"
#include "matchmode.h"

#include <QDateTime>

namespace {

const char* htmlEntityFor(char c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&#39;";
    case '/':
        return "&#x2F;";
    case '`':
        return "&#x60;";
    case '=':
        return "&#x3D;";
    default:
        return nullptr;
    }
}

} // namespace

QString textFromBytes(const QByteArray& bytes)
{
    // Stored texts may carry a terminating zero; nothing after it is content.
    return QString::fromUtf8(bytes.constData(),
                             int(qstrnlen(bytes.constData(), uint(bytes.size()))));
}

bool isAdministrator(const QByteArray& userName)
{
    // An empty administrator setting must not turn every anonymous visitor
    // into the administrator, so only a logged-in name can match.
    return !userName.isEmpty() && userName == adminName;
}

bool resultsWithheld(bool forAdministrator, bool matchRunning)
{
    return matchMode == MatchMode::Noi && matchRunning && !forAdministrator;
}

QString languageName(int number)
{
    const auto& compilers = judgeSettings.compilers();
    if (number < 0 || number >= compilers.size())
        return QStringLiteral("Unknow");
    return compilers.at(number).name;
}

bool problemsHidden(bool forAdministrator)
{
    return strictContestRules && !forAdministrator && !matchStarted
           && matchStartTime.load().isEmpty();
}

QString matchStartText()
{
    const QString start = matchStartTime.load();
    if (start.isEmpty())
        return QString();
    return QDateTime::fromMSecsSinceEpoch(start.toLongLong())
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool submittedSinceMatchStart(const QString& dateTime)
{
    const QString start = matchStartText();
    if (start.isEmpty())
        return false;
    // Both in the stored form: the text order is the time order.
    return QDateTime::fromString(dateTime, QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid()
           && dateTime >= start;
}

int minutesSinceMatchStart(const QString& dateTime)
{
    return minutesSince(matchStartMs(), dateTime);
}

qint64 matchStartMs()
{
    return matchStartTime.load().toLongLong();
}

int minutesSince(qint64 startMs, const QString& dateTime)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(startMs);
    const QDateTime at = QDateTime::fromString(dateTime, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!at.isValid())
        return 0;
    return int(start.secsTo(at) / 60);
}

QByteArray textToHtml(QByteArray& text)
{
    QString html = textFromBytes(text);
    html.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    html.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    text = html.toUtf8();
    return text;
}

void htmlEscape(QByteArray& text)
{
    QByteArray escaped;
    escaped.reserve(text.size());
    for (const char c : qAsConst(text)) {
        if (const char* entity = htmlEntityFor(c))
            escaped.append(entity);
        else
            escaped.append(c);
    }
    text = escaped;
}
