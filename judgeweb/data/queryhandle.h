#ifndef DATA_QUERYHANDLE_H
#define DATA_QUERYHANDLE_H

#include <QSqlQuery>

#include <memory>

class QMutex;

namespace Tolm_Database {

// A statement on one pooled connection. While the handle lives it holds
// the connection's lock, so no other thread and no idle close can touch
// the connection; destruction releases the query first, then the lock.
class QueryHandle
{
public:
    QueryHandle(std::unique_ptr<QSqlQuery> query, QMutex* lock);
    QueryHandle(QueryHandle&& other) noexcept;
    QueryHandle& operator=(QueryHandle&& other) noexcept;
    QueryHandle(const QueryHandle&) = delete;
    QueryHandle& operator=(const QueryHandle&) = delete;
    ~QueryHandle();

    QSqlQuery& query() { return *m_query; }

private:
    void release();

    std::unique_ptr<QSqlQuery> m_query;
    QMutex* m_lock = nullptr;
};

} // namespace Tolm_Database

#endif // DATA_QUERYHANDLE_H
