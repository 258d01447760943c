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
    bool sampleKB(quint64* kb) const;

    // The peak resident size of this process itself, 0 when unknown.
    static quint64 ownPeakKB();

    // The largest peak resident size, in KB, among the children this process
    // has already reaped (as the kernel accounts it at reaping time). It also
    // covers a child's time between fork and exec, when it was a copy of this
    // process.
    static quint64 reapedChildrenPeakKB();

private:
    explicit MemoryProbe(const QByteArray& statusPath);

    QByteArray m_statusPath;
};

#endif // PROGRUN_MEMORYPROBE_H
