#ifndef JUDGED_JUDGECONFIG_H
#define JUDGED_JUDGECONFIG_H

#include "compilerinfo.h"

#include <QList>
#include <QString>

// What every worker of one judge process shares, read-only once started.
struct JudgeConfig
{
    QString databasePath;
    QString cacheRoot;             // test data versions and work directories
    QList<CompilerInfo> compilers; // by language number
    QList<int> offeredLanguages;   // the "valid" list: numbers the pages offer
    int matchMode = 0;
    bool isolated = true; // false only with --no-sandbox
    // The judge's own cgroup when the machine delegates one (RunCgroups):
    // every run then gets a cgroup below it. Empty: progrun's account alone.
    QString runCgroupParent;
    int workers = 1;
    bool once = false;

    QString problemsDir() const { return cacheRoot + QStringLiteral("/problems"); }
    QString workRoot() const { return cacheRoot + QStringLiteral("/work"); }
};

#endif // JUDGED_JUDGECONFIG_H
