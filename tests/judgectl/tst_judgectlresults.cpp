#include "judgectlharness.h"

#include <QtTest>

// What the organiser does with the results of a contest, through the real
// program on a real judge database: the matches started in the pages,
// sending submissions back to the judge.
class TestJudgectlResults : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void matchListShowsEveryStart();
    void matchSetReachesTheRunningMatch();
    void matchUnfreeze();

    void rejudgeSendsBackAndTakesBackCounters();
    void rejudgeRefusesUnclearSelections_data();
    void rejudgeRefusesUnclearSelections();

private:
    // A match as the pages record it; minutes from now (0: none).
    qint64 addMatch(int startMinute, int plannedEndMinute, int endedMinute, int mode = 2,
                    const QString& problems = QStringLiteral("1001,1002"), int freezeMinute = 0);
    qint64 addSubmission(const QString& user, int problem, int result, int score = 0,
                         const QString& time = QString());

    std::unique_ptr<JudgectlHarness> m_harness;
};

void TestJudgectlResults::init()
{
    m_harness = std::make_unique<JudgectlHarness>();
    QVERIFY(m_harness->init());
    QVERIFY(m_harness->execute("insert into problem (id, title, timelimit, memorylimit, accepted,"
                               " submitted) values (1001, 'A', 1000, 256, 0, 0),"
                               " (1002, 'B', 1000, 256, 0, 0)"));
}

qint64 TestJudgectlResults::addMatch(int startMinute, int plannedEndMinute, int endedMinute,
                                     int mode, const QString& problems, int freezeMinute)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000;
    auto at = [now](int minute) {
        return minute == 0 ? QVariant(0) : QVariant(now + minute * 60000LL);
    };
    if (!m_harness->execute("insert into match_records (started, planned_end, ended, freeze,"
                            " problems, mode) values (?, ?, ?, ?, ?, ?)",
                            {now + startMinute * 60000LL, at(plannedEndMinute),
                             endedMinute == 0 ? QVariant() : at(endedMinute), at(freezeMinute),
                             problems, mode}))
        return 0;
    return m_harness->scalar("select max(id) from match_records").toLongLong();
}

void TestJudgectlResults::matchListShowsEveryStart()
{
    CommandResult result = m_harness->run({"match", "list"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out,
             QStringLiteral("id\tstart\tplanned end\tend\tfreeze\tmode\tproblems\tstate\n"));
    QVERIFY(result.err.contains("no match was started yet"));
    addMatch(-300, -60, -120, 2, "1001,1002", -150);
    addMatch(-50, -49, 0, 1, "1002");
    addMatch(-5, 0, 0, 3, "1001");
    result = m_harness->run({"match", "list"});
    QCOMPARE(result.exitCode, 0);
    const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines.at(1).startsWith("3\t") && lines.at(1).endsWith("\t3\t1001\trunning"),
             qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).startsWith("2\t") && lines.at(2).endsWith("\t1\t1002\tended as planned"),
             qPrintable(lines.at(2)));
    const QStringList first = lines.at(3).split('\t');
    QCOMPARE(first.size(), 8);
    QCOMPARE(first.at(0), QStringLiteral("1"));
    // Ended by hand two hours before its planned end: that is its end.
    QVERIFY(first.at(3) < first.at(2));
    QCOMPARE(first.at(7), QStringLiteral("ended"));
    QVERIFY(first.at(4) != "-");
}

void TestJudgectlResults::matchSetReachesTheRunningMatch()
{
    const qint64 ended = addMatch(-300, -60, 0);
    QCOMPARE(m_harness->run({"match", "set", "1002"}).exitCode, 0);
    QCOMPARE(m_harness->scalar("select problems from match_records where id = ?", {ended}),
             QVariant("1001,1002"));
    const qint64 running = addMatch(-5, 60, 0);
    QCOMPARE(m_harness->run({"match", "set", "1002,1001"}).exitCode, 0);
    QCOMPARE(m_harness->scalar("select problems from match_records where id = ?", {running}),
             QVariant("1002,1001"));
    QCOMPARE(m_harness->scalar("select problems from match_records where id = ?", {ended}),
             QVariant("1001,1002"));
}

void TestJudgectlResults::matchUnfreeze()
{
    const qint64 id = addMatch(-300, -60, 0, 2, "1001", -90);
    QCOMPARE(m_harness->run({"match", "unfreeze", "7"}).exitCode, 1);
    QCOMPARE(m_harness->run({"match", "unfreeze", "x"}).exitCode, 2);
    const CommandResult result = m_harness->run({"match", "unfreeze", QString::number(id)});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(m_harness->scalar("select freeze_lifted from match_records"), QVariant(1));
}

qint64 TestJudgectlResults::addSubmission(const QString& user, int problem, int result, int score,
                                          const QString& time)
{
    const QString submitted = time.isEmpty() ? QStringLiteral("2025-03-01 10:00:00") : time;
    if (!m_harness->execute("insert into solution (code, uid, pid, lang, result, ip, submitime,"
                            " score) values ('x', ?, ?, 0, ?, '', ?, ?)",
                            {user, problem, result, submitted, score}))
        return 0;
    if (result >= 4
        && !m_harness->execute("update problem set submitted = submitted + 1, accepted ="
                               " accepted + ? where id = ?",
                               {result == 4 ? 1 : 0, problem}))
        return 0;
    return m_harness->scalar("select max(id) from solution").toLongLong();
}

void TestJudgectlResults::rejudgeSendsBackAndTakesBackCounters()
{
    addSubmission("alice", 1001, 4, 100);
    addSubmission("alice", 1001, 6);
    addSubmission("bob", 1001, 4, 100);
    addSubmission("bob", 1002, 0);
    CommandResult result = m_harness->run({"rejudge", "--problem", "1001", "--result", "4"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QStringLiteral("2\n"));
    QVERIFY2(result.err.contains("sent 2 submission(s) back"), qPrintable(result.err));
    QCOMPARE(m_harness->scalar("select group_concat(id) from solution where result = 0"),
             QVariant("1,3,4"));
    QCOMPARE(m_harness->scalar("select submitted || '/' || accepted from problem where id = 1001"),
             QVariant("1/0"));

    result = m_harness->run({"rejudge", "--user", "bob"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QStringLiteral("0\n"));
    QVERIFY2(result.err.contains("2 more were waiting"), qPrintable(result.err));

    result = m_harness->run({"rejudge", "--submission", "2, 4"});
    QCOMPARE(result.out, QStringLiteral("1\n"));
    QCOMPARE(m_harness->scalar("select submitted || '/' || accepted from problem where id = 1001"),
             QVariant("0/0"));
    QCOMPARE(m_harness->scalar("select count(*) from rejudges"), QVariant(3));
}

void TestJudgectlResults::rejudgeRefusesUnclearSelections_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing chosen") << QStringList{"rejudge"} << "give exactly one of";
    QTest::newRow("two chosen") << QStringList{"rejudge", "--problem", "1001", "--user", "bob"}
                                << "give exactly one of";
    QTest::newRow("bad number") << QStringList{"rejudge", "--submission", "3,x"}
                                << "\"x\" is not a submission number";
    QTest::newRow("bad result") << QStringList{"rejudge", "--problem", "1001", "--result", "2"}
                                << "--result takes a whole number from 4 to 15";
}

void TestJudgectlResults::rejudgeRefusesUnclearSelections()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    addSubmission("alice", 1001, 4, 100);
    const CommandResult result = m_harness->run(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QCOMPARE(m_harness->scalar("select result from solution"), QVariant(4));
}

QTEST_GUILESS_MAIN(TestJudgectlResults)
#include "tst_judgectlresults.moc"
