#ifndef JUDGED_VALIDATEDRUN_H
#define JUDGED_VALIDATEDRUN_H

#include "checkerprogram.h"
#include "sandbox.h"
#include "testsetup.h"
#include "verdict.h"

#include <QString>

// One test of a problem whose ICPC output validator takes part in the run.
//
// Interactive: the program and the validator run at the same time, each in
// its own sandbox, connected by two pipes (the validator's output is the
// program's input and the other way round); the validator gets the test's
// input and answer files and a feedback directory, and the program's time
// is its own. Multi-pass: after a pass the validator may write nextpass.in
// into the feedback directory, which persists between passes; the program
// then runs again on it, up to the problem's number of passes (one more is
// a wrong answer). Both together: an interactive validator gets the pass's
// input (nextpass.in after the first pass) as its input file.
//
// Verdict::passOutcome decides each pass; the test's time and memory are
// the largest of its passes.
class ValidatedRun
{
public:
    ValidatedRun(const TestSetup& setup, const CheckerProgram& validator, Sandbox& programBox,
                 Sandbox& validatorBox);

    Verdict::TestResult judge(const TestCase& test);

private:
    struct Pass
    {
        SandboxResult program;
        SandboxResult validator;
        bool validatorRan = false;
        bool validatorFirst = false;
    };

    bool runInteractive(const TestCase& test, const QString& validatorInput, Pass* pass,
                        QString* error);
    bool runSeparately(const TestCase& test, const QString& programInput, Pass* pass,
                       QString* error);
    bool validatorRun(const TestCase& test, const QString& input, bool interactive, SandboxRun* run,
                      QString* error) const;
    bool takeNextPassInput(int pass, QString* programInput, QString* validatorInput,
                           QString* error);
    QString validatorSaid() const;

    const TestSetup& m_setup;
    const CheckerProgram& m_validator;
    Sandbox& m_programBox;
    Sandbox& m_validatorBox;
};

#endif // JUDGED_VALIDATEDRUN_H
