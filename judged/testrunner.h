#ifndef JUDGED_TESTRUNNER_H
#define JUDGED_TESTRUNNER_H

#include "checkerprogram.h"
#include "outputcomparison.h"
#include "sandbox.h"
#include "testsetup.h"
#include "verdict.h"

#include <QString>

#include <memory>

// Runs a contestant's program on the tests of one submission and checks
// each output. Two sandboxes live as long as the runner: the program's (its
// scratch directory and the program read-only under /program, nothing else
// of the judge; each test's input is handed over as its standard input) and,
// for a problem with a checker program, the checker's (CheckerProgram).
// Answers are read and compared on the host side only. A validator that
// takes part in the run (interactive, multi-pass) is ValidatedRun's.
class TestRunner
{
public:
    using Setup = TestSetup;

    explicit TestRunner(const Setup& setup);
    ~TestRunner();

    // Sets up the sandboxes; false with a message (the judge's error).
    bool open(QString* error);

    // Runs and checks one test. A data error (the judge's fault) comes with
    // a message saying what failed.
    Verdict::TestResult judge(const TestCase& test);

    // The cap on a program's output for an answer of this size: far above
    // any output that could equal the answer.
    static quint64 outputCap(qint64 answerBytes);

    // The program's run with the setup's limits (no streams yet).
    static SandboxRun programRun(const Setup& setup);
    // What went wrong in a run, in words.
    static QString describe(const SandboxResult& run);

private:
    Verdict::Check checkOutput(const TestCase& test, quint64 outputCap, QString* message);
    Verdict::Check compare(const TestCase& test, quint64 outputCap, QString* message);
    Verdict::Check runChecker(const TestCase& test, quint64 outputCap, QString* message);
    bool readOutput(quint64 outputCap, QByteArray* output) const;
    QString checkerSaid() const;

    Setup m_setup;
    CheckerProgram m_checker;
    OutputComparison::TokenOptions m_tokenOptions;
    std::unique_ptr<Sandbox> m_programBox;
    std::unique_ptr<Sandbox> m_checkerBox;
};

#endif // JUDGED_TESTRUNNER_H
