#include "memoryprobe.h"

#include <QFile>

#include <sys/resource.h>

namespace {

// /proc/<pid>/status is about 1.5 KB; a buffer on the stack holds it whole.
constexpr qint64 statusBufferSize = 8192;

bool readField(const QByteArray& status, const char* name, quint64* kb)
{
    const QByteArray key = QByteArray("\n") + name + ':';
    const int at = status.indexOf(key);
    if (at < 0)
        return false;
    const int end = status.indexOf('\n', at + key.size());
    const QByteArray value =
        status.mid(at + key.size(), end < 0 ? -1 : end - at - key.size()).trimmed();
    // The value reads "12345 kB".
    const int blank = value.indexOf(' ');
    bool ok = false;
    const quint64 number = value.left(blank).toULongLong(&ok);
    if (!ok)
        return false;
    *kb = number;
    return true;
}

} // namespace

MemoryProbe::MemoryProbe(qint64 pid)
    : MemoryProbe("/proc/" + QByteArray::number(pid) + "/status")
{
}

MemoryProbe::MemoryProbe(const QByteArray& statusPath)
    : m_statusPath(statusPath)
{
}

bool MemoryProbe::sampleKB(quint64* kb) const
{
    QFile file(QString::fromLatin1(m_statusPath));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;

    char buffer[statusBufferSize];
    qint64 length = 0;
    // The first line ("Name:") never holds a field we look for, so a leading
    // newline lets every key be matched as "\nKey:".
    buffer[length++] = '\n';
    while (length < statusBufferSize) {
        const qint64 got = file.read(buffer + length, statusBufferSize - length);
        if (got <= 0)
            break;
        length += got;
    }
    const QByteArray status = QByteArray::fromRawData(buffer, int(length));
    return readField(status, "VmHWM", kb) || readField(status, "VmRSS", kb);
}

quint64 MemoryProbe::ownPeakKB()
{
    quint64 kb = 0;
    MemoryProbe(QByteArrayLiteral("/proc/self/status")).sampleKB(&kb);
    return kb;
}

quint64 MemoryProbe::reapedChildrenPeakKB()
{
    struct rusage usage
    {};
    if (getrusage(RUSAGE_CHILDREN, &usage) != 0)
        return 0;
    // Linux reports ru_maxrss in kilobytes.
    return quint64(usage.ru_maxrss);
}
