/*
 * Locks a plain mutex and records the holder's thread id, clearing it before release, so a thread
 * can tell without locking whether it holds the lock.
 */
#include "logmutex.h"

#include <QThread>

namespace tarnvik {

void LogMutex::lock()
{
    mutex.lock();
    owner.store(QThread::currentThreadId(), std::memory_order_relaxed);
}

void LogMutex::unlock()
{
    // Cleared before the mutex is released, since once released another thread may lock it and
    // store its own id, which a later clear would erase.
    owner.store(nullptr, std::memory_order_relaxed);
    mutex.unlock();
}

bool LogMutex::isHeldByCurrentThread() const
{
    return owner.load(std::memory_order_relaxed) == QThread::currentThreadId();
}

} // namespace tarnvik
