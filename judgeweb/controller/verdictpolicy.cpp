/*
 * Decides how much of each submission a visitor sees, from one reading of the match state. The
 * constructor reads the running match and the freeze start once; viewOf, mayOpenProgram and
 * seesEveryTest then answer only from the stored values, so every row of one request is judged
 * against the same state even if the match changes meanwhile.
 */
#include "verdictpolicy.h"

#include <QDateTime>

#include "judgevalues.h"
#include "matchclock.h"
#include "pagehelpers.h"

VerdictPolicy::VerdictPolicy(bool admin, const QByteArray& visitor)
    : m_admin(admin),
      m_visitor(visitor),
      m_withheld(resultsWithheld(admin, matchRunning()))
{
    MatchClock& clock = MatchClock::instance();
    // The administrator never gets a freeze start, so m_frozenFrom stays empty for them.
    if (!admin && clock.scoreboardFrozen()) {
        m_frozenFrom = QDateTime::fromMSecsSinceEpoch(clock.plan().freezeMs)
                           .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
}

bool VerdictPolicy::isOwn(const QByteArray& submitter) const
{
    // An empty visitor owns nothing, so an anonymous visitor never matches a submitter, not even
    // one stored with an empty name.
    return !m_visitor.isEmpty() && submitter == m_visitor;
}

VerdictView VerdictPolicy::viewOf(const QByteArray& submitter, const QString& submitTime) const
{
    if (m_admin)
        return VerdictView::Shown;
    if (m_withheld)
        return VerdictView::Received;
    // Times are stored in this form, so the text order is the time order.
    if (!m_frozenFrom.isEmpty() && !isOwn(submitter) && submitTime >= m_frozenFrom)
        return VerdictView::Frozen;
    return VerdictView::Shown;
}

bool VerdictPolicy::mayOpenProgram(const QByteArray& submitter) const
{
    return m_admin || isOwn(submitter);
}

bool VerdictPolicy::seesEveryTest() const
{
    return m_admin || !strictContestRules;
}
