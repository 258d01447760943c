#ifndef JUDGED_SUBMISSIONJUDGE_H
#define JUDGED_SUBMISSIONJUDGE_H

#include "judgeconfig.h"
#include "judgestore.h"
#include "testdatacache.h"
#include "testsetup.h"
#include "verdict.h"

#include <QString>

#include <atomic>

// Judges one claimed submission from its claim to its one final write
// (theory of operation in submissionjudge.cpp). One per worker; it keeps
// nothing between submissions but its work directory.
class SubmissionJudge
{
public:
    enum class Outcome {
        Judged,   // the verdict is written
        Released, // stopping: the claim went back to the queue
        Lost,     // the claim was taken from this worker; nothing written
        Failed,   // the database refused the final write; the claim stays
    };

    SubmissionJudge(const JudgeConfig& config, JudgeStore& store, const QString& workerName,
                    const QString& workDir, const std::atomic<bool>& stopping);

    Outcome judge(qint64 submissionId);

    // The verdict of the last submission judged, for the log.
    const JudgeStore::Verdict& lastVerdict() const { return m_verdict; }

private:
    struct Job;
    enum class Step { Next, Decided, Released, Lost };

    Step prepare(Job& job);
    Step chooseLanguage(Job& job);
    Step prepareTestData(Job& job);
    Step compile(Job& job);
    Step runTests(Job& job);
    TestSetup testSetup(const Job& job) const;
    Step progress(const Job& job, int code);
    static JudgeStore::TestRecord testRecord(const TestCase& test,
                                             const Verdict::TestResult& result);
    Step decide(Job& job, int result, const QString& message);
    Outcome release(const Job& job);
    Outcome finish(const Job& job);
    QString workPath(const char* name) const;
    bool resetWorkDirs(QString* error) const;

    const JudgeConfig& m_config;
    JudgeStore& m_store;
    const QString m_worker;
    const QString m_workDir;
    const std::atomic<bool>& m_stopping;
    TestDataCache m_cache;
    JudgeStore::Verdict m_verdict;
};

#endif // JUDGED_SUBMISSIONJUDGE_H
