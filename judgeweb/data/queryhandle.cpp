/*
 * Moves the connection lock together with the query, so only the current owner ever unlocks it; a
 * moved-from handle holds neither and its destructor does nothing.
 */
#include "queryhandle.h"

#include <QMutex>

#include <utility>

namespace Tolm_Database {

QueryHandle::QueryHandle(std::unique_ptr<QSqlQuery> query, QMutex* lock)
    : m_query(std::move(query)),
      m_lock(lock)
{
}

QueryHandle::QueryHandle(QueryHandle&& other) noexcept
    : m_query(std::move(other.m_query)),
      m_lock(std::exchange(other.m_lock, nullptr))
{
}

QueryHandle& QueryHandle::operator=(QueryHandle&& other) noexcept
{
    // Without this check a self-move would first unlock and drop the handle's own query.
    if (this != &other) {
        // The connection held so far must be given back before another is taken over, or its lock
        // stays locked.
        release();
        m_query = std::move(other.m_query);
        m_lock = std::exchange(other.m_lock, nullptr);
    }
    return *this;
}

QueryHandle::~QueryHandle()
{
    release();
}

void QueryHandle::release()
{
    // The statement must be finished while the connection is still ours.
    m_query.reset();
    if (m_lock) {
        m_lock->unlock();
        // Cleared so that a later release, as in the destructor after a move assignment, cannot
        // unlock twice.
        m_lock = nullptr;
    }
}

} // namespace Tolm_Database
