#include "judgectlharness.h"

#include <QtTest>

// What the organiser does with the results of a contest, through the real
// program on a real judge database: sending submissions back to the judge.
class TestJudgectlResults : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void rejudgeSendsBackAndTakesBackCounters();
    void rejudgeRefusesUnclearSelections_data();
    void rejudgeRefusesUnclearSelections();

private:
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
