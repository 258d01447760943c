#ifndef PROGRUN_RUNNEROPTIONS_H
#define PROGRUN_RUNNEROPTIONS_H

#include <QString>
#include <QStringList>

class QCoreApplication;

// The runner's command line: limits, redirections, the program and its
// arguments. Malformed numbers read as 0, as the judging program has always
// relied on.
class RunnerOptions
{
public:
    // Parses the application's arguments. The parser itself ends the process
    // with 0 after printing help or version and with 1 on a usage error.
    void parse(const QCoreApplication& app);

    bool hasProgram() const { return !m_program.isEmpty(); }
    const QString& program() const { return m_program; }
    const QStringList& arguments() const { return m_arguments; }

    // A negative limit means no time limit.
    int timeLimitMs() const { return m_timeLimitMs; }
    // 0 means no memory limit.
    quint32 memoryLimitKB() const { return m_memoryLimitKB; }

    const QString& inputPath() const { return m_inputPath; }
    const QString& outputPath() const { return m_outputPath; }
    const QString& errorPath() const { return m_errorPath; }
    const QString& statsPath() const { return m_statsPath; }

private:
    int m_timeLimitMs = 1000;
    quint32 m_memoryLimitKB = 102400;
    QString m_inputPath;
    QString m_outputPath;
    QString m_errorPath;
    QString m_statsPath;
    QString m_program;
    QStringList m_arguments;
};

#endif // PROGRUN_RUNNEROPTIONS_H
