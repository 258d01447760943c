#ifndef PROGRUN_MEMORYPROBE_H
#define PROGRUN_MEMORYPROBE_H

#include <QByteArray>
#include <QtGlobal>

// Reads the resident memory of a running process from /proc/<pid>/status.
//
// The sample is the kernel's peak resident size (VmHWM), so a spike that
// falls between two samples still counts; VmRSS stands in on kernels that
// lack it. A process that has gone (or is a zombie, which has no memory
// left) gives no sample.
class MemoryProbe
{
public:
    explicit MemoryProbe(qint64 pid);

    // False when there is nothing to read; *kb is then left untouched.
    bool sampleKB(quint64 *kb) const;

    // The largest peak resident size, in KB, among the children this process
    // has already reaped (as the kernel accounts it at reaping time).
    static quint64 reapedChildrenPeakKB();

private:
    QByteArray m_statusPath;
};

#endif // PROGRUN_MEMORYPROBE_H
