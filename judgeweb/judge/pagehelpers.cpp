#include "pagehelpers.h"

#include "judgevalues.h"

#include <QDateTime>

namespace {

// Stored texts may carry a terminating zero; nothing after it is content.
QString decodeUpToZero(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes.constData(),
                             int(qstrnlen(bytes.constData(), uint(bytes.size()))));
}

const char* htmlEntityFor(char c)
{
    switch (c) {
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

int minutesSinceMatchStart(const QString& dateTime)
{
    const qint64 startMs = matchStartTime.load().toLongLong();
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(startMs);
    const QDateTime at = QDateTime::fromString(dateTime, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!at.isValid())
        return 0;
    return int(start.secsTo(at) / 60);
}

QByteArray textToHtml(QByteArray& text)
{
    QString html = decodeUpToZero(text);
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
