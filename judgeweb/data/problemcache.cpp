#include "problemcache.h"

#include "judgedatabase.h"

#include <QMutexLocker>

namespace {

// The budget counts kilobytes of problem text: statements may carry their
// images inline, so one problem can be far larger than another.
constexpr int budgetKiB = 16 * 1024;

int costOf(const ProblemRecord& p)
{
    const qint64 bytes = p.title.size() + p.desc.size() + p.input.size() + p.output.size()
                         + p.sampleinput.size() + p.sampleoutput.size() + p.tips.size();
    return int(bytes / 1024) + 1;
}

} // namespace

ProblemCache::ProblemCache(qint64 maxAgeMs, qint64 changeCheckMs)
    : m_maxAgeMs(maxAgeMs),
      m_changeCheckMs(changeCheckMs),
      m_clock(tarnvik::systemClock()),
      m_entries(budgetKiB)
{
}

void ProblemCache::setClock(const tarnvik::Clock& clock)
{
    QMutexLocker locker(&m_lock);
    m_clock = clock;
}

ProblemCache::Entry ProblemCache::problem(int id)
{
    // Held across the read: a second visitor of a problem being read waits
    // for that read instead of making another one.
    QMutexLocker locker(&m_lock);
    const QString key = QString::number(id);
    const qint64 now = m_clock();
    forgetIfChanged(now);
    if (const Entry* entry = m_entries.find(key, now, m_maxAgeMs))
        return *entry;
    Entry entry;
    entry.loadedAt = now;
    entry.serial = ++m_reads;
    entry.found = JudgeDatabase::instance().loadProblem(id, entry.record);
    m_entries.insert(key, entry, costOf(entry.record), now);
    return entry;
}

void ProblemCache::forgetIfChanged(qint64 now)
{
    if (m_checked && now - m_checkedAt < m_changeCheckMs)
        return;
    m_checked = true;
    m_checkedAt = now;
    qint64 latest = -1;
    if (!JudgeDatabase::instance().latestProblemChange(&latest))
        latest = -1;
    // A database that cannot say may have changed anything.
    if (latest != m_latestChange || latest < 0)
        m_entries.clear();
    m_latestChange = latest;
}
