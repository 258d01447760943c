/*
 * Runs one judging thread: start launches run, which opens a JudgeStore of its own and, if that
 * works, keeps claiming submissions under the worker's name and passing each to a SubmissionJudge.
 * stop sets m_stopping under m_mutex and wakes idle; SubmissionJudge gets the same flag, so a
 * judgement in progress can see it. When run ends it sets m_finished, and m_failed if the store
 * would not open, then calls done on the worker thread.
 */
#include "judgeworker.h"

#include "judgestore.h"
#include "resultcode.h"
#include "submissionjudge.h"

#include <QtGlobal>

#include <chrono>

JudgeWorker::JudgeWorker(const JudgeConfig& config, const QString& name, const QString& workDir,
                         std::function<void()> done)
    : m_config(config),
      m_name(name),
      m_workDir(workDir),
      m_done(std::move(done))
{
}

JudgeWorker::~JudgeWorker()
{
    // Stopping first lets join return soon; the thread must end before the members it reaches
    // through this are destroyed.
    stop();
    join();
}

void JudgeWorker::start()
{
    m_thread = std::thread([this] { run(); });
}

void JudgeWorker::stop()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Setting the flag under the mutex keeps it from falling between idle's predicate check
        // and its wait, where the notify would be missed.
        m_stopping = true;
    }
    m_wake.notify_all();
}

void JudgeWorker::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void JudgeWorker::run()
{
    {
        JudgeStore store;
        if (store.open(m_config.databasePath)) {
            loop(store);
        } else {
            qCritical("%s: %s", qPrintable(m_name), qPrintable(store.error()));
            m_failed = true;
        }
    }
    // m_finished is set only after the store has gone out of scope, so a finished worker no longer
    // holds its store.
    m_finished = true;
    if (m_done)
        m_done();
}

void JudgeWorker::loop(JudgeStore& store)
{
    SubmissionJudge judge(m_config, store, m_name, m_workDir, m_stopping);
    while (!m_stopping) {
        const qint64 id = store.claimNext(m_name);
        if (id == 0) {
            if (m_config.once)
                return;
            idle();
            continue;
        }
        const SubmissionJudge::Outcome outcome = judge.judge(id);
        const JudgeStore::Verdict& verdict = judge.lastVerdict();
        switch (outcome) {
        case SubmissionJudge::Outcome::Judged:
            qInfo("submission %lld: %d %s, score %d, %d ms, %llu bytes", id, verdict.result,
                  qPrintable(ResultCode::name(verdict.result)), verdict.score, verdict.timeMs,
                  static_cast<unsigned long long>(verdict.memoryBytes));
            break;
        case SubmissionJudge::Outcome::Released:
            qInfo("submission %lld: given back to the queue", id);
            break;
        case SubmissionJudge::Outcome::Lost:
            qWarning("submission %lld: the claim was released by another judge", id);
            break;
        case SubmissionJudge::Outcome::Failed:
            qWarning("submission %lld: cannot write the verdict: %s", id,
                     qPrintable(store.error()));
            idle();
            break;
        }
    }
}

void JudgeWorker::idle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(pollIntervalMs),
                    [this] { return m_stopping.load(); });
}
