#ifndef DATA_CONNECTIONPOOL_H
#define DATA_CONNECTIONPOOL_H

#include "databasetarget.h"
#include "pooltuning.h"
#include "queryhandle.h"

#include <QElapsedTimer>
#include <QMap>
#include <QMutex>

#include <memory>

namespace Tolm_Database {

class ConnectNode;

// Hands out query handles by calling thread: one connection per thread,
// or one shared by all, with a minimum spacing between two acquisitions
// anywhere in the process.
class ConnectionPool
{
public:
    ConnectionPool(const DatabaseTarget& target, const PoolTuning& tuning);
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    QueryHandle query();

    const PoolTuning& tuning() const { return m_tuning; }

private:
    void resolveTuning();
    void waitForSpacing();
    ConnectNode* createNode(quint64 identity);
    void forgetThread(quint64 identity);

    DatabaseTarget m_target;
    PoolTuning m_tuning;
    QMap<quint64, ConnectNode*> m_nodes; // owned
    QMutex m_poolLock;

    // Time of the most recently granted acquisition slot, in ns on
    // m_spacingClock; reserved under m_spacingLock, slept outside it.
    std::unique_ptr<QElapsedTimer> m_spacingClock;
    QMutex m_spacingLock;
    qint64 m_lastSlotNs = 0;
};

} // namespace Tolm_Database

#endif // DATA_CONNECTIONPOOL_H
