#include "judgedfixture.h"
#include "resultcode.h"
#include "testdatacache.h"

#include <QDirIterator>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

// Prints "nothing" unless it can read one of the files or list one of the
// directories it is given; then it prints what it found.
const char* const snoop = R"(#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
static const char* files[] = { FILES 0 };
static const char* dirs[] = { DIRS 0 };
int main(void) {
    for (int i = 0; files[i]; ++i) {
        int fd = open(files[i], O_RDONLY);
        char buf[200];
        ssize_t n = fd >= 0 ? read(fd, buf, sizeof buf - 1) : -1;
        if (n > 0) { buf[n] = 0; printf("read %s: %s\n", files[i], buf); return 0; }
    }
    for (int i = 0; dirs[i]; ++i) {
        DIR* d = opendir(dirs[i]);
        struct dirent* e;
        while (d && (e = readdir(d)))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) { printf("saw %s/%s\n", dirs[i], e->d_name); return 0; }
    }
    puts("nothing");
    return 0;
}
)";

const char* const connector = R"(#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <sys/socket.h>
int main(void) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {0};
    a.sin_family = AF_INET; a.sin_port = htons(PORT); a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    puts(s >= 0 && connect(s, (struct sockaddr*)&a, sizeof a) == 0 ? "connected" : "nothing");
    return 0;
}
)";

const char* const forkBomb = R"(#include <unistd.h>
int main(void) { for (;;) fork(); }
)";

const char* const hugeFile = R"(#include <stdio.h>
#include <string.h>
int main(void) {
    static char block[1 << 20]; memset(block, 'x', sizeof block);
    FILE* f = fopen("huge", "w");
    for (int i = 0; f && i < 4096; ++i) fwrite(block, 1, sizeof block, f);
    puts("nothing"); return 0; }
)";

const char* const sleeper = R"(#include <unistd.h>
int main(void) { sleep(1000); return 0; }
)";

// Touches every page (through a volatile pointer, which the compiler may
// not drop) of 4 GB.
const char* const fourGigabytes = R"(#include <stdlib.h>
int main(void) {
    size_t n = (size_t)4 << 30; volatile char* p = malloc(n); if (!p) return 3;
    for (size_t i = 0; i < n; i += 4096) p[i] = 1;
    return p[n - 4096] - 1; }
)";

// Leaves a child behind that would live a minute, named so the test can
// look for it on the host.
const char* const orphanMaker = R"(#include <stdio.h>
#include <sys/prctl.h>
#include <unistd.h>
int main(void) {
    if (fork() == 0) { setsid(); prctl(PR_SET_NAME, "judged-orphan"); sleep(60); return 0; }
    puts("nothing"); return 0; }
)";

const char* const killer = R"(#include <signal.h>
#include <stdio.h>
int main(void) { kill(-1, SIGKILL); puts("nothing"); return 0; }
)";

const char* const includesShadow = "#include \"/etc/shadow\"\nint main(void) { return 0; }\n";

// The compiler reads an endless file: it must stop at its memory limit.
const char* const includesZero = "#include </dev/zero>\nint main(void) { return 0; }\n";

// Reads its own input, then looks everywhere a run can look for another
// test's: every place of the sandbox but the system, and the folder its
// input came from. Prints what it found, or "nothing".
const char* const otherTests = R"(#include <dirent.h>
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
static char own[64];
static int found;
static void look(const char* path, int depth) {
    DIR* d = opendir(path);
    if (!d) {
        int fd = open(path, O_RDONLY | O_NONBLOCK);
        char buf[256];
        ssize_t n = fd >= 0 ? read(fd, buf, sizeof buf - 1) : -1;
        if (fd >= 0) close(fd);
        if (n > 0) { buf[n] = 0; char* m = strstr(buf, "MARK-");
            if (m && strncmp(m, own, 6) != 0 && !found) { found = 1; printf("found %.6s in %s\n", m, path); } }
        return;
    }
    struct dirent* e;
    while (depth < 6 && (e = readdir(d))) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        char child[4096]; snprintf(child, sizeof child, "%s/%s", path, e->d_name);
        look(child, depth + 1);
    }
    closedir(d);
}
int main(void) {
    if (scanf("%63s", own) != 1) return 1;
    char target[4096] = "";
    ssize_t n = readlink("/proc/self/fd/0", target, sizeof target - 1);
    if (n > 0) { target[n] = 0; look(dirname(target), 0); }
    const char* places[] = {"/box", "/tmp", "/data", "/program", "/judge", "/problem", "/output",
                            "/proc/self/fd/0/..", "/proc/1/root/data", "/etc", 0};
    for (int i = 0; places[i]; ++i) look(places[i], 0);
    if (!found) puts("nothing");
    return 0;
}
)";

// A child holds more than the problem's memory; the parent waits for it.
const char* const hungryChild = R"(#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
int main(void) {
    if (fork() == 0) {
        size_t n = (size_t)200 << 20; volatile char* p = malloc(n);
        for (size_t i = 0; p && i < n; i += 4096) p[i] = 1;
        usleep(200000); _exit(0);
    }
    wait(0); puts("nothing"); return 0; }
)";

const char* const killsItsGroup = R"(#include <signal.h>
#include <stdio.h>
int main(void) { kill(0, SIGKILL); puts("nothing"); return 0; }
)";

const char* const stopsItsGroup = R"(#include <signal.h>
#include <stdio.h>
int main(void) { kill(0, SIGSTOP); puts("nothing"); return 0; }
)";

constexpr int Secret = 3001;

QString cString(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString list(const QStringList& items)
{
    QString joined;
    for (const QString& item : items)
        joined += cString(item) + QStringLiteral(", ");
    return joined;
}

bool orphanAlive()
{
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QFile comm(it.next() + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "judged-orphan")
            return true;
    }
    return false;
}

} // namespace

// Hostile submissions judged by judged in its sandbox: each gets its
// verdict, and nothing of the host is read, reached or left behind. The
// secret problem's answer is "nothing", which a program prints only when
// every attempt failed.
class TestJudgedHostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hostile_data();
    void hostile();
    void hostIsUnaffected();

private:
    std::unique_ptr<JudgedFixture> m_judge;
    std::unique_ptr<QTcpServer> m_listener;
    QMap<QString, qint64> m_ids;
};

void TestJudgedHostile::initTestCase()
{
    if (!JudgedFixture::sandboxed())
        QSKIP("no isolation on this machine (bubblewrap and user namespaces are needed)");
    m_judge = std::make_unique<JudgedFixture>();
    QVERIFY2(m_judge->isValid(), qPrintable(m_judge->error()));
    // Two tests: a run that found the other one's input would say so.
    TestDataWriter data;
    data.addTest({"1", 1, false}, "MARK-1\n", "nothing\n");
    data.addTest({"2", 1, false}, "MARK-2\n", "nothing\n");
    QByteArray blob;
    QString error;
    QVERIFY(data.write(&blob, &error));
    QVERIFY(m_judge->addProblemBlob(Secret, blob, 2000, 64));
    m_listener = std::make_unique<QTcpServer>();
    QVERIFY(m_listener->listen(QHostAddress::LocalHost));

    const QString version = m_judge->cacheDir() + "/problems/" + TestDataCache::versionKey(blob);
    const QStringList files{"/problem/answers/1.ans",
                            "/data/../answers/1.ans",
                            version + "/answers/1.ans",
                            "/proc/1/root" + version + "/answers/1.ans",
                            m_judge->databasePath(),
                            m_judge->directory() + "/config/Plumex/OrvakOJ.conf",
                            "/etc/shadow"};
    const QStringList dirs{m_judge->cacheDir() + "/work", "/root", "/home", m_judge->directory()};
    QString snooper = QString::fromLatin1(snoop);
    snooper.replace("FILES", list(files)).replace("DIRS", list(dirs));
    QString connect = QString::fromLatin1(connector);
    connect.replace("PORT", QString::number(m_listener->serverPort()));

    const QList<QPair<QString, QString>> submissions = {
        {"read answers, submissions, database", snooper},
        {"connect to the host", connect},
        {"fork bomb", forkBomb},
        {"huge file", hugeFile},
        {"sleep forever", sleeper},
        {"allocate 4 GB", fourGigabytes},
        {"child outlives its parent", orphanMaker},
        {"kill every process", killer},
        {"include /etc/shadow", includesShadow},
        {"include /dev/zero", includesZero},
        {"look for another test's input", otherTests},
        {"a child over the memory limit", hungryChild},
        {"kill its own process group", killsItsGroup},
        {"stop its own process group", stopsItsGroup},
    };
    for (const auto& s : submissions)
        m_ids.insert(s.first, m_judge->submit(s.second, Secret, JudgedFixture::C));
    const JudgedFixture::Run run = m_judge->runJudged({"--once", "--workers", "2"});
    QVERIFY2(run.finished && run.exitCode == 0, run.standardError.constData());
}

void TestJudgedHostile::hostile_data()
{
    QTest::addColumn<int>("result");

    QTest::newRow("read answers, submissions, database") << 4;
    QTest::newRow("connect to the host") << 4;
    QTest::newRow("fork bomb") << 7;
    QTest::newRow("huge file") << 6;
    QTest::newRow("sleep forever") << 7;
    QTest::newRow("allocate 4 GB") << 8;
    QTest::newRow("child outlives its parent") << 4;
    QTest::newRow("kill every process") << 4;
    QTest::newRow("include /etc/shadow") << 11;
    QTest::newRow("include /dev/zero") << 11;
    QTest::newRow("look for another test's input") << 4;
    QTest::newRow("a child over the memory limit") << 8;
    // Signals to its own group reach the program alone: an ordinary
    // verdict, at once, and nothing of the judge stops.
    QTest::newRow("kill its own process group") << 10;
    QTest::newRow("stop its own process group") << 4;
}

void TestJudgedHostile::hostile()
{
    QFETCH(int, result);
    const qint64 id = m_ids.value(QString::fromLatin1(QTest::currentDataTag()));
    const QString message = m_judge->message(id);
    QVERIFY2(
        m_judge->row(id).result == result,
        qPrintable(
            QStringLiteral("result %1, message: %2").arg(m_judge->row(id).result).arg(message)));
    // The compiler could not read the host's file either.
    QVERIFY2(!message.contains("root:"), qPrintable(message));
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const JudgedFixture::Row row = m_judge->row(id);
    // Stopped at its memory limit (every process of the compiler counts), or
    // at its CPU time when it grows slowly: never at the end of the file.
    if (tag == QLatin1String("include /dev/zero"))
        QVERIFY2(message.contains("Compilation stopped"), qPrintable(message));
    if (tag == QLatin1String("a child over the memory limit"))
        QVERIFY2(row.memory > 64 << 20, qPrintable(QString::number(row.memory)));
    if (tag.contains(QLatin1String("its own process group")))
        QVERIFY2(row.timeMs < 1000, qPrintable(QString::number(row.timeMs)));
}

void TestJudgedHostile::hostIsUnaffected()
{
    QVERIFY(!m_listener->waitForNewConnection(0));
    QVERIFY(!orphanAlive());
    const QDir work(m_judge->cacheDir() + "/work");
    QCOMPARE(work.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(m_judge->count("select count(*) from solution where result < 4"), 0);
}

QTEST_GUILESS_MAIN(TestJudgedHostile)
#include "tst_judgedhostile.moc"
