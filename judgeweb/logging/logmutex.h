#ifndef LOGGING_LOGMUTEX_H
#define LOGGING_LOGMUTEX_H

#include <QMutex>
#include <qnamespace.h>
#include <atomic>

namespace tarnvik {

// A non-recursive mutex that knows whether the calling thread holds it.
//
// The logging lock needs this: a warning raised while a thread holds the
// lock (a failed open during a reload, a write error) would otherwise come
// back through the message handler and wait for that same lock forever.
// Usable with std::lock_guard / std::unique_lock.
class LogMutex
{
public:
    LogMutex() = default;
    LogMutex(const LogMutex&) = delete;
    LogMutex& operator=(const LogMutex&) = delete;

    void lock();
    void unlock();

    // True when the calling thread currently holds the lock.
    bool isHeldByCurrentThread() const;

private:
    QMutex mutex;
    // Only the owning thread ever stores its own id here, so comparing with
    // the caller's id gives a reliable answer without taking the mutex.
    std::atomic<Qt::HANDLE> owner{nullptr};
};

} // namespace tarnvik

#endif // LOGGING_LOGMUTEX_H
