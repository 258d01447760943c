#ifndef JUDGED_PROGRAMBUILDER_H
#define JUDGED_PROGRAMBUILDER_H

#include "sandbox.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Runs a compiler in a sandbox of its own: contestants' programs and
// checkers alike, and the checks of interpreted languages (a syntax check).
// The compiler sees its scratch directory (where the source is saved and the
// program produced) and the given read-only binds, so a source that
// includes a file of the host gets nothing but an error.
class ProgramBuilder
{
public:
    struct Job
    {
        QStringList command; // as the compiler sees it
        QString sourceName;  // saved in the scratch when not empty
        QByteArray source;
        // What the compiler produces, relative to the scratch: a program, a
        // jar, a directory of classes. Empty for a check, which produces
        // nothing.
        QString outputName;
        QString scratchDir; // host directory behind /box, empty
        QList<SandboxBind> binds;
        bool isolated = true;
        int timeLimitMs = 10000; // CPU time of the compiler and its processes
        QString runCgroupParent;
    };

    struct Outcome
    {
        enum Kind {
            Built,
            CompileError, // the compiler refused, or did not finish in time
            JudgeError,   // the sandbox could not run the compiler
        };
        Kind kind = JudgeError;
        QString message; // the compiler's output (capped), or the reason
    };

    // The compiler's message is kept up to this size.
    static constexpr int messageCap = 64 * 1024;

    // Compiles; on success what it produced is copied to hostOutputPath.
    static Outcome build(const Job& job, const QString& hostOutputPath);

private:
    static QString stopReason(const SandboxResult& result, const Job& job);
    static Outcome finish(const Sandbox& sandbox, const SandboxResult& result, const Job& job,
                          const QString& hostOutputPath);
};

#endif // JUDGED_PROGRAMBUILDER_H
