#include "pagecontext.h"

#include "global.h"
#include "httprequest.h"
#include "httpresponse.h"
#include "httpsessionstore.h"
#include "pagerules.h"
#include "templatecache.h"

PageContext::PageContext(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
    : m_response(response),
      m_session(sessionStore->getSession(request, response, true)),
      m_userBytes(PageRules::sessionUserName(m_session)),
      m_languages(PageRules::acceptLanguage(request))
{
}

QString PageContext::userName() const
{
    return PageRules::textFromBytes(m_userBytes);
}

bool PageContext::isAdmin() const
{
    return PageRules::isAdministrator(m_userBytes);
}

void PageContext::setHtmlContentType()
{
    m_response.setHeader("Content-Type", "text/html; charset=UTF-8");
}

tarnvik::Template PageContext::loadTemplate(const QString& name) const
{
    return templateCache->getTemplate(name, m_languages);
}

void PageContext::writePage(const QString& page)
{
    m_response.write(page.toUtf8(), true);
}
