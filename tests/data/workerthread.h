#ifndef TESTS_DATA_WORKERTHREAD_H
#define TESTS_DATA_WORKERTHREAD_H

#include <QObject>
#include <QThread>

#include <functional>

// A thread with a running event loop on which a test can run code and wait
// for it, the way a connection handler's thread runs page code.
class WorkerThread
{
public:
    WorkerThread();
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs the function on the worker and returns when it has finished.
    void run(const std::function<void()>& function);
    // Queues the function on the worker and returns at once.
    void post(const std::function<void()>& function);
    void stop();

    QThread* thread() { return &m_thread; }

private:
    QThread m_thread;
    QObject* m_context = nullptr;
};

#endif // TESTS_DATA_WORKERTHREAD_H
