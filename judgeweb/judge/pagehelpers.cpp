#include "pagehelpers.h"

#include "judgesettings.h"
#include "judgevalues.h"
#include "matchclock.h"
#include "matchmode.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <limits>

namespace {

// A stored time that did not parse, remembered as such.
constexpr qint64 unparsedTime = std::numeric_limits<qint64>::min();

// Converting a local time takes a process-wide lock inside Qt's time-zone
// code, and a status page converts forty of them; the same submission
// times come back on every page, so conversions are remembered (up to a
// bound, then forgotten all at once).
class LocalTimes
{
public:
    qint64 msOf(const QString& dateTime)
    {
        {
            QMutexLocker locker(&m_lock);
            const auto found = m_known.constFind(dateTime);
            if (found != m_known.constEnd())
                return found.value();
        }
        const QDateTime at = QDateTime::fromString(dateTime, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        const qint64 ms = at.isValid() ? at.toMSecsSinceEpoch() : unparsedTime;
        QMutexLocker locker(&m_lock);
        if (m_known.size() >= maxKnown)
            m_known.clear();
        m_known.insert(dateTime, ms);
        return ms;
    }

private:
    static constexpr int maxKnown = 16384;
    QMutex m_lock;
    QHash<QString, qint64> m_known;
};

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

QString languageName(int number, PageLanguage page)
{
    const auto& compilers = judgeSettings.compilers();
    if (number < 0 || number >= compilers.size())
        return pageText(PageText::UnknownLanguage, page);
    return compilers.at(number).name;
}

bool problemsHidden(bool forAdministrator)
{
    return strictContestRules && !forAdministrator && !matchRunning()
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

bool localTimeMs(const QString& dateTime, qint64* ms)
{
    static LocalTimes localTimes;
    *ms = localTimes.msOf(dateTime);
    return *ms != unparsedTime;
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
    qint64 atMs = 0;
    if (!localTimeMs(dateTime, &atMs))
        return 0;
    // QDateTime::secsTo of the two, in whole minutes toward zero.
    return int((atMs - startMs) / 1000 / 60);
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
