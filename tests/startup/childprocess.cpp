/*
 * Runs the program under test through QProcess with a fixed environment and working directory.
 * run() carries a command to its end, while start() keeps a long-running child that process(),
 * out(), err() and waitForEnd() then work on. Those four dereference the child, so start() must
 * come first. out(), err() and waitForEnd() all pull new output into runningOut and runningErr, so
 * each returns everything the child wrote since start(). The free helpers judge a result and strip
 * or rebuild the address lines the program prints.
 */
#include "childprocess.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>

ChildProcess::ChildProcess(const QString& program, const QProcessEnvironment& environment,
                           const QString& workingDirectory)
    : program(program),
      environment(environment),
      workingDirectory(workingDirectory)
{
}

ChildProcess::~ChildProcess()
{
    // running is null when start() was never called. A child that is still alive is killed and
    // reaped, so it does not outlive the test.
    if (running && running->state() != QProcess::NotRunning) {
        running->kill();
        running->waitForFinished(deadlineMs);
    }
}

CommandResult ChildProcess::run(const QStringList& arguments) const
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(workingDirectory);
    child.start(program, arguments);
    CommandResult result;
    result.finished = child.waitForFinished(deadlineMs);
    // After a timeout the child is killed and reaped, so its exit status and whatever output it
    // left can still be read.
    if (!result.finished) {
        child.kill();
        child.waitForFinished(deadlineMs);
    }
    result.exitStatus = child.exitStatus();
    result.exitCode = child.exitCode();
    result.out = child.readAllStandardOutput();
    result.err = child.readAllStandardError();
    return result;
}

bool ChildProcess::start(const QStringList& arguments)
{
    // reset deletes any earlier QProcess, and the buffers are cleared so out() and err() cover
    // only this child.
    running.reset(new QProcess);
    runningOut.clear();
    runningErr.clear();
    running->setProcessEnvironment(environment);
    running->setWorkingDirectory(workingDirectory);
    running->start(program, arguments);
    return running->waitForStarted(deadlineMs);
}

QProcess& ChildProcess::process()
{
    return *running;
}

void ChildProcess::collect()
{
    runningOut += running->readAllStandardOutput();
    runningErr += running->readAllStandardError();
}

QByteArray ChildProcess::out()
{
    collect();
    return runningOut;
}

QByteArray ChildProcess::err()
{
    collect();
    return runningErr;
}

CommandResult ChildProcess::waitForEnd()
{
    CommandResult result;
    // A child that has already ended is not waited for. One still running after the deadline gives
    // finished false and is left for the destructor to kill.
    result.finished =
        running->state() == QProcess::NotRunning || running->waitForFinished(deadlineMs);
    collect();
    result.exitStatus = running->exitStatus();
    result.exitCode = running->exitCode();
    result.out = runningOut;
    result.err = runningErr;
    return result;
}

bool endedCleanly(const CommandResult& result)
{
    return result.finished && result.exitStatus == QProcess::NormalExit && result.exitCode == 0;
}

// split keeps the piece after a final newline, and a newline is put back between pieces. So
// "a\nLocal host IP is :x\nb\n" becomes "a\nb\n".
QByteArray withoutAddressLines(const QByteArray& out)
{
    QByteArray rest;
    const QList<QByteArray> lines = out.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith("Local host IP is :"))
            continue;
        rest += lines.at(i);
        if (i + 1 < lines.size())
            rest += '\n';
    }
    return rest;
}

QByteArray expectedAddressLines()
{
    QByteArray lines;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            const QHostAddress address = entry.ip();
            if (address.protocol() == QAbstractSocket::IPv4Protocol
                && address.toString() != QLatin1String("127.0.0.1"))
                lines += "Local host IP is :" + address.toString().toUtf8() + '\n';
        }
    }
    return lines;
}
