#ifndef JUDGED_CHECKERPROGRAM_H
#define JUDGED_CHECKERPROGRAM_H

#include "compilerinfo.h"
#include "sandbox.h"
#include "testdatacache.h"

#include <QList>
#include <QString>
#include <QStringList>

// A problem's checker program: found a compiler for, built once per test
// data version, then run once per test in a sandbox of its own that shows
// the problem version read-only under /problem and the contestant's output
// as /output/output.
//
// The checker's language ("c", "c++", "python3") picks the first compiler
// entry of the settings whose source extension fits (c; cpp, cc, cxx;
// py), whether or not the pages offer it. Without a language the checker's
// file is a ready program and is run as it is.
class CheckerProgram
{
public:
    CheckerProgram(const CheckerSpec& spec, const QList<CompilerInfo>& compilers);

    // Whether this is a checker program at all (not a built-in comparison).
    bool isProgram() const;

    // Builds the checker into the staged version when it must be compiled.
    // scratchDir: an empty host directory for the compiler's sandbox.
    bool build(const TestDataCache::Version& staged, const QString& scratchDir, bool isolated,
               QString* error) const;

    // The sandbox view a checker run needs.
    static QList<SandboxBind> binds(const TestDataCache::Version& version,
                                    const QString& outputDir);

    // What a run of the checker is given besides the test's name.
    struct Arguments
    {
        QString feedbackDir; // a directory inside the sandbox
        // The test's flags, which replace the checker's (see TestCase).
        QStringList testFlags;
        // An input file inside the sandbox instead of the test's (the pass
        // input of a multi-pass interactive run).
        QString inputPath;
        // false for a validator that takes part in the run: its standard
        // input is the program's output pipe, not the saved output.
        bool outputOnStandardInput = true;
    };

    // The run of one test: arguments in the order of the checker's
    // convention, the contestant's output on standard input for an ICPC
    // validator.
    bool runFor(const QString& testName, const Arguments& arguments, SandboxRun* run,
                QString* error) const;

private:
    enum class Form { Ready, Compiled, Interpreted };
    bool resolve(Form* form, CompilerInfo* compiler, QString* error) const;
    QString sourceInSandbox() const;

    CheckerSpec m_spec;
    QList<CompilerInfo> m_compilers;
};

#endif // JUDGED_CHECKERPROGRAM_H
