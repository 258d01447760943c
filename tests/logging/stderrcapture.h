#ifndef TESTS_LOGGING_STDERRCAPTURE_H
#define TESTS_LOGGING_STDERRCAPTURE_H

#include <QByteArray>
#include <QTemporaryFile>

// Redirects the process's standard error stream into a temporary file for
// its lifetime, so tests can see what the logging code wrote there.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Everything written to standard error since construction.
    QByteArray text() const;

private:
    QTemporaryFile file;
    int savedDescriptor = -1;
};

#endif // TESTS_LOGGING_STDERRCAPTURE_H
