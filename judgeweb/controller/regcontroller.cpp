#include "regcontroller.h"

#include "httprequest.h"
#include "judgedatabase.h"
#include "judgevalues.h"
#include "lookalike.h"
#include "matchclock.h"
#include "pagecontext.h"
#include "pagehelpers.h"
#include "usernamerules.h"

namespace {

// Why a registration failed, as the address of the page that says so
// carries it ("/reg?failed=...&name=..."). A name problem is not carried:
// the page finds it again in the name.
const QByteArray nameFailure = QByteArrayLiteral("name");
const QByteArray emptyPasswordFailure = QByteArrayLiteral("password");
const QByteArray zeroBytePasswordFailure = QByteArrayLiteral("password-zero");
const QByteArray mismatchFailure = QByteArrayLiteral("mismatch");
const QByteArray existsFailure = QByteArrayLiteral("exists");
const QByteArray lookalikeFailure = QByteArrayLiteral("alike");

// A character as a reader can recognise it in a message.
QString shownCharacter(uint codePoint, PageLanguage language)
{
    if (codePoint == ' ')
        return pageText(PageText::CharacterSpace, language);
    if (codePoint == 0x3000)
        return pageText(PageText::CharacterFullWidthSpace, language);
    const QString code = QStringLiteral("U+%1").arg(codePoint, 4, 16, QLatin1Char('0')).toUpper();
    const QChar::Category category = QChar::category(codePoint);
    if (category == QChar::Other_Control || category == QChar::Other_Format
        || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
        return pageText(PageText::CharacterInvisible, language).arg(code);
    return pageText(PageText::CharacterQuoted, language).arg(QString::fromUcs4(&codePoint, 1));
}

// Where in the name the offending character is, when there is one.
QString characterDetail(const QString& name, PageLanguage language)
{
    const UserNameCharacter bad = badUserNameCharacter(name);
    if (bad.position < 0)
        return QString();
    return pageText(PageText::CharacterAt, language)
        .arg(bad.position + 1)
        .arg(shownCharacter(bad.codePoint, language));
}

// The end of a sentence in the language.
QString fullStop(PageLanguage language)
{
    return language == PageLanguage::English ? QStringLiteral(". ") : QStringLiteral("。");
}

// Why this name cannot be a new account's; empty when it can. The name as
// it would be stored ends at a zero byte and loses a leading byte order
// mark: both would hide part of what was sent.
QString nameRefusal(const QByteArray& user, PageLanguage language)
{
    const QString name = textFromBytes(user);
    UserNameProblem problem = userNameProblem(name, QString::fromUtf8(adminName));
    if (problem == UserNameProblem::None
        && (user.contains('\0') || user.startsWith("\xEF\xBB\xBF")))
        problem = UserNameProblem::InvisibleCharacter;
    const auto text = [language](PageText id) { return pageText(id, language); };
    switch (problem) {
    case UserNameProblem::None:
        break;
    case UserNameProblem::Empty:
        return text(PageText::NameEmpty);
    case UserNameProblem::IllegalCharacter:
        return text(PageText::NameIllegalCharacter) + characterDetail(name, language)
               + fullStop(language) + text(PageText::NameAllowedCharacters);
    case UserNameProblem::InvisibleCharacter:
        return text(PageText::NameInvisibleCharacter) + characterDetail(name, language)
               + fullStop(language).trimmed();
    case UserNameProblem::TooLong:
        return text(PageText::NameTooLong).arg(maxUserNameLength).arg(name.toUcs4().size());
    case UserNameProblem::LikeAdministrator:
        return text(PageText::NameLikeAdministrator);
    }
    return QString();
}

// Which rule the posted form breaks; empty when it can become an account.
// The confirmation is compared only when the form sends one, so tools
// that post name and password alone keep working.
QByteArray formFailure(const tarnvik::HttpRequest& request, const QByteArray& user,
                       const QByteArray& password)
{
    if (!nameRefusal(user, PageLanguage::Chinese).isEmpty())
        return nameFailure;
    if (password.isEmpty())
        return emptyPasswordFailure;
    // The salted hash reads a password up to its first zero byte.
    if (password.contains('\0'))
        return zeroBytePasswordFailure;
    if (!request.getParameters("pass2").isEmpty() && request.getParameter("pass2") != password)
        return mismatchFailure;
    return QByteArray();
}

// The message for a failure named in the page's address; empty for one
// that names nothing (or a name that has no problem after all).
QString failureMessage(const QByteArray& failure, const QByteArray& user, PageLanguage language)
{
    if (failure == nameFailure)
        return nameRefusal(user, language);
    if (failure == emptyPasswordFailure)
        return pageText(PageText::PasswordEmpty, language);
    if (failure == zeroBytePasswordFailure)
        return pageText(PageText::PasswordZeroByte, language);
    if (failure == mismatchFailure)
        return pageText(PageText::PasswordMismatch, language);
    if (failure == existsFailure)
        return pageText(PageText::NameExists, language);
    if (failure == lookalikeFailure)
        return pageText(PageText::NameLikeExisting, language);
    return QString();
}

// Whether the name would be taken for an account that exists (the same
// confusable skeleton, Lookalike), though it is not that account's name.
// All names are read: a registration is rare, and a skeleton costs
// microseconds. Two look-alikes registering at the same moment can both
// pass; the organiser's tool refuses its own look-alikes in one
// transaction.
bool looksLikeAnAccount(const QByteArray& user)
{
    QStringList names;
    if (!JudgeDatabase::instance().loadUserNames(&names))
        return false;
    return !LookalikeNames(names).lookalikeOf(textFromBytes(user)).isEmpty();
}

// Byte for byte: the name comes back exactly as it was sent, a byte order
// mark or a zero byte included, so the page finds the same problem in it.
QByteArray addressPart(const QByteArray& value)
{
    return value.toPercentEncoding();
}

// Why nobody may register now ([contest] registration); refuses the
// request with a page saying so and returns true, or returns false.
bool refuseWhileClosed(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    PageText message = PageText::RegistrationClosedMessage;
    switch (registrationPolicy) {
    case RegistrationPolicy::Open:
        return false;
    case RegistrationPolicy::Closed:
        break;
    case RegistrationPolicy::BeforeMatch:
        if (!matchRunning())
            return false;
        message = PageText::RegistrationMatchStartedMessage;
        break;
    }
    PageContext page(request, response, PageContext::NoSession, PageContext::NoContentType);
    page.refuse(403, "Forbidden", PageText::RegistrationClosedTitle, message);
    return true;
}

} // namespace

RegController::RegController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void RegController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    // The outcome of a registration made while it was open still shows.
    if (request.getParameter("registered").isEmpty() && refuseWhileClosed(request, response))
        return;
    const QByteArray user = request.getParameter("user");
    if (user.isEmpty())
        showPage(request, response);
    else
        registerUser(request, response, user);
}

void RegController::registerUser(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response,
                                 const QByteArray& user)
{
    if (PageContext::refuseUnlessPosted(request, response)
        || PageContext::refuseFromOtherSite(request, response))
        return;
    // Registration neither needs nor makes a session. The outcome is a
    // page of its own address, so reloading it never registers again.
    PageContext page(request, response, PageContext::NoSession, PageContext::NoContentType);
    QByteArray password = request.getParameter("pass");
    QByteArray failure = formFailure(request, user, password);
    if (failure.isEmpty() && looksLikeAnAccount(user))
        failure = lookalikeFailure;
    if (failure.isEmpty()
        && !JudgeDatabase::instance().registerUser(user, password, page.clientAddress()))
        failure = existsFailure;
    password.fill('\0');
    if (failure.isEmpty())
        page.redirect("/reg?registered=" + addressPart(user));
    else
        page.redirect("/reg?failed=" + failure + "&name=" + addressPart(user));
}

void RegController::showPage(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    PageContext page(request, response, PageContext::NoSession);
    tarnvik::Template t = page.loadTemplate(QStringLiteral("reg"));
    const QByteArray registered = request.getParameter("registered");
    const QByteArray typed = request.getParameter("name");
    const QString message = failureMessage(request.getParameter("failed"), typed, page.language());

    if (!registered.isEmpty() && nameRefusal(registered, page.language()).isEmpty()) {
        t.setCondition("IsGet", false);
        t.setCondition("IsError", false);
        t.setVariable("UserName", PageContext::visitorHtml(textFromBytes(registered)));
    } else if (!message.isEmpty()) {
        t.setCondition("IsGet", false);
        t.setCondition("IsError", true);
        t.setVariable("ErrorMsg", PageContext::visitorHtml(message));
    } else {
        t.setCondition("IsGet", true);
    }
    // What was typed goes back into the form; the password never does.
    t.setVariable("TypedName", PageContext::visitorHtml(textFromBytes(typed)));
    page.writePage(t);
}
