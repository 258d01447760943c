/*
 * Swaps standard error for a temporary file by duplicating descriptors and restores the saved
 * descriptor on destruction; each step first flushes the C stream so buffered output lands on the
 * correct side.
 */
#include "stderrcapture.h"

#include <QFile>

#include <cstdio>
#include <unistd.h>

StderrCapture::StderrCapture()
{
    if (!file.open())
        qFatal("StderrCapture: cannot create %s", qPrintable(file.fileName()));
    fflush(stderr);
    savedDescriptor = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
}

StderrCapture::~StderrCapture()
{
    fflush(stderr);
    dup2(savedDescriptor, STDERR_FILENO);
    ::close(savedDescriptor);
}

QByteArray StderrCapture::text() const
{
    fflush(stderr);
    QFile reader(file.fileName());
    if (!reader.open(QIODevice::ReadOnly))
        return QByteArray();
    return reader.readAll();
}
