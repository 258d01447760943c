#ifndef PROGRUN_PROGRAMRUNNER_H
#define PROGRUN_PROGRAMRUNNER_H

#include "memoryprobe.h"
#include "runneroptions.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QScopedPointer>
#include <QTimer>

// Runs one program under the limits of the options and reports the outcome.
//
// States: idle -> started (or refused) -> running, with the memory timer and
// the time-limit timer active -> finished. Either limit stops the program
// the same way (termination request, up to one second's grace, kill); its
// end then arrives as the process's ordinary finished notification and the
// limit flags decide the status.
class ProgramRunner : public QObject
{
    Q_OBJECT

public:
    explicit ProgramRunner(const RunnerOptions& options, QObject* parent = nullptr);

    // Starts the program and its timers. On failure the reason has been
    // reported and the runner should end with exit status 2.
    bool start();

signals:
    // Emitted once, after the run has been reported.
    void finished(int runnerExitStatus);

private slots:
    void onMemoryTick();
    void onTimeLimit();
    void onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    void setUpChannels();
    void startMonitors();
    // Records a sample; true when the peak so far is over the limit.
    bool sampleMemory();
    void recordPeak(quint64 kb);
    void stopProgram();

    const RunnerOptions m_options;
    QProcess m_process;
    QElapsedTimer m_clock;
    QTimer m_memoryTimer;
    QTimer m_timeLimitTimer;
    QScopedPointer<MemoryProbe> m_probe;
    quint64 m_peakKB = 0;
    quint64 m_runnerPeakKB = 0;
    bool m_memoryExceeded = false;
    bool m_timeExceeded = false;
};

#endif // PROGRUN_PROGRAMRUNNER_H
