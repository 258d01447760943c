#ifndef JUDGED_TESTSETUP_H
#define JUDGED_TESTSETUP_H

#include "compilerinfo.h"
#include "testdatacache.h"

#include <QList>
#include <QString>
#include <QStringList>

// What running a submission's tests needs: the program's command and
// limits, the test data, and the host directories of the sandboxes.
struct TestSetup
{
    QStringList command; // the program's command line in its sandbox
    TestDataCache::Version version;
    QList<CompilerInfo> compilers; // for a checker in an interpreted language
    int timeLimitMs = 1000;        // CPU time
    quint64 memoryLimitKB = 262144;
    int maxProcesses = CompilerInfo::defaultProcesses;
    QString programDir; // host directories: the program, read-only
    QString runDir;     // the program's scratch
    QString outputDir;  // where an output (or a pass's input) waits for the checker
    QString checkDir;   // the checker's scratch
    bool isolated = true;
    QString runCgroupParent;

    // A checker's or validator's own limits: generous, and never less than
    // twice the program's time.
    int checkerTimeLimitMs() const;
};

#endif // JUDGED_TESTSETUP_H
