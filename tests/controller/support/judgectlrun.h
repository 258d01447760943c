#ifndef TESTS_CONTROLLER_JUDGECTLRUN_H
#define TESTS_CONTROLLER_JUDGECTLRUN_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// One run of the organiser's tool as a child process, as the pages' tests
// use it to change the judge database under a running server.
struct JudgectlRun
{
    int exitCode = -1; // -1: it did not finish in a minute, or it crashed
    QString out;
    QString err;
};

// Runs program (the judgectl the test was built with) with arguments and
// input on its standard input. configHome holds its settings store
// (XDG_CONFIG_HOME and HOME), so a test never reads or writes the user's.
JudgectlRun runJudgectl(const QString& program, const QString& configHome,
                        const QStringList& arguments, const QByteArray& input = QByteArray());

#endif // TESTS_CONTROLLER_JUDGECTLRUN_H
