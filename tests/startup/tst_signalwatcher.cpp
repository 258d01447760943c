#include "signalwatcher.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The handler now installed (the test library installs its own).
void* currentHandler(int signalNumber)
{
    struct sigaction current;
    if (::sigaction(signalNumber, nullptr, &current) != 0)
        return nullptr;
    if (current.sa_flags & SA_SIGINFO)
        return reinterpret_cast<void*>(current.sa_sigaction);
    return reinterpret_cast<void*>(current.sa_handler);
}

// The lowest descriptor number the next open would get.
int nextDescriptor()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    return fd;
}

} // namespace

// SIGTERM and SIGINT reach the event loop as a Qt signal; a watcher that
// cannot set itself up says why and leaves the signals as they were.
class TestSignalWatcher : public QObject
{
    Q_OBJECT

private slots:
    void signalArrivesInTheEventLoop_data();
    void signalArrivesInTheEventLoop();
    void failedSetUpSaysWhy();
};

void TestSignalWatcher::signalArrivesInTheEventLoop_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestSignalWatcher::signalArrivesInTheEventLoop()
{
    QFETCH(int, signalNumber);
    void* const before = currentHandler(signalNumber);
    {
        SignalWatcher watcher;
        QVERIFY(watcher.isWatching());
        QCOMPARE(watcher.errorString(), QString());
        QSignalSpy requested(&watcher, &SignalWatcher::terminationRequested);
        QCOMPARE(::raise(signalNumber), 0);
        QTRY_COMPARE_WITH_TIMEOUT(requested.count(), 1, 20000);
        QCOMPARE(requested.at(0).at(0).toInt(), signalNumber);
    }
    // The previous handler is back once the watcher is gone.
    QCOMPARE(currentHandler(signalNumber), before);
}

void TestSignalWatcher::failedSetUpSaysWhy()
{
    // With the descriptor limit at the next free number, the watcher's
    // socket pair cannot be made.
    const int next = nextDescriptor();
    QVERIFY(next >= 0);
    struct rlimit saved;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit exhausted = saved;
    exhausted.rlim_cur = rlim_t(next);
    void* const before = currentHandler(SIGTERM);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &exhausted), 0);
    bool watching = true;
    QString error;
    bool termUntouched = false;
    {
        SignalWatcher watcher;
        watching = watcher.isWatching();
        error = watcher.errorString();
        termUntouched = currentHandler(SIGTERM) == before;
    }
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    QVERIFY(!watching);
    QVERIFY2(error.startsWith("cannot create the signal channel: "), qPrintable(error));
    QVERIFY(termUntouched);
    QCOMPARE(currentHandler(SIGTERM), before);
}

QTEST_GUILESS_MAIN(TestSignalWatcher)
#include "tst_signalwatcher.moc"
