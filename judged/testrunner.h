#ifndef JUDGED_TESTRUNNER_H
#define JUDGED_TESTRUNNER_H

#include "checkerprogram.h"
#include "outputcomparison.h"
#include "sandbox.h"
#include "testdatacache.h"
#include "verdict.h"

#include <QString>
#include <QStringList>

#include <memory>

// Runs a contestant's program on the tests of one submission and checks
// each output. Two sandboxes live as long as the runner: the program's
// (its scratch directory, the program read-only under /program, the test
// inputs read-only under /data and nothing else of the judge) and, for a
// problem with a checker program, the checker's (CheckerProgram). Answers
// are read and compared on the host side only.
class TestRunner
{
public:
    struct Setup
    {
        QStringList command; // the program's command line in its sandbox
        TestDataCache::Version version;
        QList<CompilerInfo> compilers; // for a checker in an interpreted language
        int timeLimitMs = 1000;
        quint64 memoryLimitKB = 262144;
        QString programDir; // host directories: the program, read-only
        QString runDir;     // the program's scratch
        QString outputDir;  // where an output waits for the checker
        QString checkDir;   // the checker's scratch
        bool isolated = true;
    };

    explicit TestRunner(const Setup& setup);
    ~TestRunner();

    // Sets up the sandboxes; false with a message (the judge's error).
    bool open(QString* error);

    // Runs and checks one test. A data error (the judge's fault) comes with
    // a message saying what failed.
    Verdict::TestResult judge(const TestCase& test, QString* message);

    // The cap on a program's output for an answer of this size: far above
    // any output that could equal the answer.
    static quint64 outputCap(qint64 answerBytes);

private:
    Verdict::Check checkOutput(const TestCase& test, quint64 outputCap, QString* message);
    Verdict::Check compare(const TestCase& test, quint64 outputCap, QString* message);
    Verdict::Check runChecker(const TestCase& test, quint64 outputCap, QString* message);
    bool readOutput(quint64 outputCap, QByteArray* output) const;
    QString checkerFailure(const TestCase& test, const SandboxResult& run) const;

    Setup m_setup;
    CheckerProgram m_checker;
    OutputComparison::TokenOptions m_tokenOptions;
    std::unique_ptr<Sandbox> m_programBox;
    std::unique_ptr<Sandbox> m_checkerBox;
};

#endif // JUDGED_TESTRUNNER_H
