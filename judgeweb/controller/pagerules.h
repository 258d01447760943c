#ifndef PAGERULES_H
#define PAGERULES_H

#include <QByteArray>
#include <QString>

class QHostAddress;

namespace tarnvik {
class HttpRequest;
class HttpSession;
} // namespace tarnvik

// Small text rules shared by the judge pages.
namespace PageRules {

// Stored and posted texts are UTF-8 and end at their first zero byte.
QString textFromBytes(const QByteArray& bytes);

// The administrator is a logged-in visitor whose name has exactly the bytes
// of the configured administrator name.
bool isAdministrator(const QByteArray& userName);

// The "username" session value, empty when absent or for a null session.
QByteArray sessionUserName(const tarnvik::HttpSession& session);

// The "Accept-Language" header as the template cache wants it.
QString acceptLanguage(const tarnvik::HttpRequest& request);

// Result code texts; codes outside the table have no name and no colour.
QString resultName(int code);
QString resultColor(int code);

// Display name of a compiler entry, or "Unknow" when the number names none.
QString languageName(int number);

// The client's address as stored with a user or a submission: an IPv4
// client seen through a dual-stack socket is written in dotted form.
QString clientAddress(const QHostAddress& address);

} // namespace PageRules

#endif // PAGERULES_H
