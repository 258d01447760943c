#include "startup.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QtGlobal>

#include <cstdio>
#include <malloc.h>

namespace {

// Every connection thread builds pages of tens to hundreds of KB and frees
// them again. By default glibc hands the freed top of a thread's arena
// back to the kernel once it exceeds 128 KB and serves larger blocks by
// mapping fresh memory, so the next page faults the same memory in again,
// each return flushing the address translations of every core: 14 % of
// the server's CPU time on the status list under load. Freed memory up
// to 2 MiB per arena is kept for the next page instead (a few arenas per
// core, so a few tens of MB at most).
void keepFreedPageMemory()
{
    mallopt(M_MMAP_THRESHOLD, 2 << 20);
    mallopt(M_TRIM_THRESHOLD, 2 << 20);
}

void printLocalAddresses()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            const QHostAddress address = entry.ip();
            const QString text = address.toString();
            if (address.protocol() == QAbstractSocket::IPv4Protocol
                && text != QLatin1String("127.0.0.1"))
                std::printf("Local host IP is :%s\n", text.toUtf8().constData());
        }
    }
    // A service keeps running for days; its first lines must not wait in
    // the buffer for the journal to see them.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    // While TZ is unset, glibc looks at /etc/localtime again (a stat call)
    // on every local-time conversion, and the standings convert thousands
    // of submission times per page. Naming the system's zone keeps the same
    // zone and lets the C library keep it loaded; done before any thread
    // exists, as the environment is not safe to change later.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    keepFreedPageMemory();
    Startup startup(argc, argv);
    printLocalAddresses();
    return startup.exec();
}
