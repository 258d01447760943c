/*
 * Keeps a context object living on its own QThread, so functions passed to run or post execute on
 * that thread; the thread's finished signal deletes the context, and the destructor stops the
 * thread.
 */
#include "workerthread.h"

WorkerThread::WorkerThread()
    : m_context(new QObject)
{
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

WorkerThread::~WorkerThread()
{
    stop();
}

void WorkerThread::run(const std::function<void()>& function)
{
    // The caller blocks until the function returns; calling this from the worker thread itself
    // would deadlock.
    QMetaObject::invokeMethod(m_context, function, Qt::BlockingQueuedConnection);
}

void WorkerThread::post(const std::function<void()>& function)
{
    QMetaObject::invokeMethod(m_context, function, Qt::QueuedConnection);
}

void WorkerThread::stop()
{
    if (m_thread.isRunning()) {
        m_thread.quit();
        m_thread.wait();
    }
}
