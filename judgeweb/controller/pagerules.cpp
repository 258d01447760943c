/*
 * Small pure helpers for the judge pages. They decode stored bytes, test for the administrator,
 * read session and header values, look up result-code texts and compiler names, and format client
 * addresses.
 */
#include "pagerules.h"

#include <QHostAddress>

#include "httprequest.h"
#include "httpsession.h"
#include "judgesettings.h"
#include "judgevalues.h"
#include "resultcode.h"

namespace PageRules {

QString textFromBytes(const QByteArray& bytes)
{
    // qstrnlen stops at the first zero byte and never scans past the array's size, so "ab\0cd"
    // decodes as "ab".
    return QString::fromUtf8(bytes.constData(),
                             int(qstrnlen(bytes.constData(), uint(bytes.size()))));
}

bool isAdministrator(const QByteArray& userName)
{
    // An empty administrator setting must not turn every anonymous visitor
    // into the administrator, so only a logged-in name can match.
    return !userName.isEmpty() && userName == adminName;
}

QByteArray sessionUserName(const tarnvik::HttpSession& session)
{
    return session.get("username").toByteArray();
}

QString acceptLanguage(const tarnvik::HttpRequest& request)
{
    return QString::fromLatin1(request.getHeader("Accept-Language"));
}

QString resultName(int code)
{
    // A code missing from the table yields an empty string.
    return resultNames.value(code);
}

QString resultColor(int code)
{
    return resultColors.value(code);
}

QString languageName(int number)
{
    const auto& compilers = judgeSettings.compilers();
    // Only 0 to size-1 reach at(); a negative number or one past the end gets the fallback text.
    if (number < 0 || number >= compilers.size())
        return QStringLiteral("Unknow");
    return compilers.at(number).name;
}

QString clientAddress(const QHostAddress& address)
{
    bool isV4 = false;
    // For a mapped IPv4 address this succeeds and yields dotted form; a true IPv6 address keeps
    // its own notation.
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString();
    return address.toString();
}

} // namespace PageRules
