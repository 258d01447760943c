#include "connectionpool.h"

#include "connectnode.h"

#include <QMutexLocker>
#include <QThread>

namespace Tolm_Database {

namespace {

bool isServerDriver(const QString& driver)
{
    return driver == QLatin1String("QMYSQL") || driver == QLatin1String("QODBC");
}

quint64 currentThreadIdentity()
{
    return quint64(quintptr(QThread::currentThread()));
}

} // namespace

ConnectionPool::ConnectionPool(const DatabaseTarget& target, const PoolTuning& tuning)
    : m_target(target),
      m_tuning(tuning)
{
    const bool automaticSpacing = m_tuning.spacingMs == -1;
    resolveTuning();
    if (m_tuning.connectionMode != PoolTuning::perThreadMode) {
        const quint64 identity = currentThreadIdentity();
        m_nodes.insert(identity, createNode(identity));
    }
    if (!(automaticSpacing && m_tuning.spacingMs == 0)) {
        m_spacingClock = std::make_unique<QElapsedTimer>();
        m_spacingClock->start();
    }
}

ConnectionPool::~ConnectionPool()
{
    QMutexLocker locker(&m_poolLock);
    qDeleteAll(m_nodes);
    m_nodes.clear();
}

void ConnectionPool::resolveTuning()
{
    const bool server = isServerDriver(m_target.driverType);
    if (m_tuning.connectionMode == PoolTuning::automaticMode)
        m_tuning.connectionMode = server ? PoolTuning::perThreadMode : PoolTuning::sharedMode;
    if (m_tuning.spacingMs == -1)
        m_tuning.spacingMs = server ? 0 : 5;
}

QueryHandle ConnectionPool::query()
{
    for (;;) {
        waitForSpacing();
        if (m_tuning.connectionMode != PoolTuning::perThreadMode)
            return m_nodes.first()->query();

        QMutexLocker locker(&m_poolLock);
        const quint64 identity = currentThreadIdentity();
        const auto found = m_nodes.constFind(identity);
        if (found != m_nodes.constEnd())
            return found.value()->query();
        m_nodes.insert(identity, createNode(identity));
    }
}

// Reserves the next acquisition slot at least spacingMs after the previous
// one, then sleeps until it. Reserving under a lock keeps concurrent
// callers apart as well as consecutive calls of one thread.
void ConnectionPool::waitForSpacing()
{
    if (!m_spacingClock)
        return;
    const qint64 spacingNs = qint64(m_tuning.spacingMs) * 1000000;
    qint64 waitNs = 0;
    {
        QMutexLocker locker(&m_spacingLock);
        const qint64 now = m_spacingClock->nsecsElapsed();
        const qint64 slot = qMax(now, m_lastSlotNs + spacingNs);
        m_lastSlotNs = slot;
        waitNs = slot - now;
    }
    if (waitNs > 0)
        QThread::usleep(static_cast<unsigned long>((waitNs + 999) / 1000));
}

ConnectNode* ConnectionPool::createNode(quint64 identity)
{
    auto* node = new ConnectNode(m_target, m_tuning);
    if (m_tuning.connectionMode == PoolTuning::perThreadMode) {
        // A finished thread's connection would otherwise stay open for the
        // life of the process, and a new thread created at the same address
        // would inherit a connection that belongs to another thread.
        QObject::connect(
            QThread::currentThread(), &QThread::finished, node,
            [this, identity] { forgetThread(identity); }, Qt::DirectConnection);
    }
    return node;
}

void ConnectionPool::forgetThread(quint64 identity)
{
    QMutexLocker locker(&m_poolLock);
    ConnectNode* node = m_nodes.take(identity);
    // Runs on the finishing thread itself, which deletes deferred objects
    // right after finished(), so the connection is closed where it was made.
    if (node)
        node->deleteLater();
}

} // namespace Tolm_Database
