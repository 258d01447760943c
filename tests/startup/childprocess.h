#ifndef TESTS_STARTUP_CHILDPROCESS_H
#define TESTS_STARTUP_CHILDPROCESS_H

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopedPointer>
#include <QString>
#include <QStringList>

// What a finished command printed and how it ended.
struct CommandResult
{
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program under test as a real child process, with a given
// environment and working directory. run() waits for a short command to
// end; start() leaves a long-running one (a service) under the test's
// control and stops it, if still running, when the object is destroyed.
class ChildProcess
{
public:
    ChildProcess(const QString& program, const QProcessEnvironment& environment,
                 const QString& workingDirectory);
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Runs to the end; gives up (and kills the child) after a generous
    // deadline, reported as finished == false.
    CommandResult run(const QStringList& arguments) const;

    bool start(const QStringList& arguments);
    QProcess& process();
    // Everything the running child wrote so far.
    QByteArray out();
    QByteArray err();
    // Waits for the running child to end on its own.
    CommandResult waitForEnd();

    static const int deadlineMs = 60000;

private:
    void collect();

    const QString program;
    const QProcessEnvironment environment;
    const QString workingDirectory;
    QScopedPointer<QProcess> running;
    QByteArray runningOut;
    QByteArray runningErr;
};

// True when the command ended on its own, normally, with exit code 0.
bool endedCleanly(const CommandResult& result);

// Lines of text without the local address lines every invocation prints.
QByteArray withoutAddressLines(const QByteArray& out);
// The "Local host IP is :" lines the machine's interfaces call for.
QByteArray expectedAddressLines();

#endif // TESTS_STARTUP_CHILDPROCESS_H
