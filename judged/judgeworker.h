#ifndef JUDGED_JUDGEWORKER_H
#define JUDGED_JUDGEWORKER_H

#include "judgeconfig.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// One worker thread: claims waiting submissions one at a time and judges
// them, polling the queue cheaply while it is empty. With `once` it ends
// when nothing is left to claim.
class JudgeWorker
{
public:
    // `done` is called on the worker's thread when it ends.
    JudgeWorker(const JudgeConfig& config, const QString& name, const QString& workDir,
                std::function<void()> done);
    ~JudgeWorker();
    JudgeWorker(const JudgeWorker&) = delete;
    JudgeWorker& operator=(const JudgeWorker&) = delete;

    void start();
    // Asks the worker to stop: between tests it gives its claim back.
    void stop();
    void join();

    const QString& name() const { return m_name; }
    bool finished() const { return m_finished; }
    bool failed() const { return m_failed; }

    // How often an idle worker looks for new submissions.
    static constexpr int pollIntervalMs = 250;

private:
    void run();
    void loop(class JudgeStore& store);
    void idle();

    const JudgeConfig& m_config;
    const QString m_name;
    const QString m_workDir;
    const std::function<void()> m_done;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_failed{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};

#endif // JUDGED_JUDGEWORKER_H
