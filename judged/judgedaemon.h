#ifndef JUDGED_JUDGEDAEMON_H
#define JUDGED_JUDGEDAEMON_H

#include "judgeconfig.h"
#include "judgestore.h"
#include "judgeworker.h"
#include "signalpipe.h"

#include <QStringList>

#include <memory>
#include <vector>

// The judge process: registers its workers, starts them, keeps their
// heartbeat fresh, gives back claims whose holder is gone, and stops
// cleanly on SIGTERM or SIGINT (or, with `once`, when the queue is empty).
class JudgeDaemon
{
public:
    explicit JudgeDaemon(const JudgeConfig& config);
    ~JudgeDaemon();

    // The process's exit status: 0 after a clean stop.
    int run();

    // How often the heartbeat is written, and after how long without one a
    // worker counts as gone and its claim is given back.
    static constexpr int heartbeatIntervalMs = 3000;
    static constexpr int staleAfterSeconds = 30;
    static constexpr int releaseIntervalMs = 10000;
    // Unpacked test data versions nobody has used for this long are removed
    // at start and once a day.
    static constexpr int unusedVersionDays = 30;
    static constexpr qint64 pruneIntervalMs = qint64(24) * 3600 * 1000;

private:
    bool setUp();
    void removeDeadWorkDirs() const;
    void pruneTestData() const;
    void supervise();
    bool allWorkersFinished() const;
    void shutDown();
    void releaseStaleClaims();

    const JudgeConfig m_config;
    const QString m_host;
    const qint64 m_pid;
    QStringList m_names;
    JudgeStore m_store;
    SignalPipe m_signals;
    std::vector<std::unique_ptr<JudgeWorker>> m_workers;
};

#endif // JUDGED_JUDGEDAEMON_H
