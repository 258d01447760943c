#include <QTemporaryDir>
#include <QtTest>

#include "judgectlrun.h"
#include "judgevalues.h"
#include "pageclient.h"
#include "pagefixture.h"

// One match list in the judge database, as an organiser may leave it after
// editing it by hand, read by everyone who reads it: the problem set, the
// submit page and the standings over HTTP, and judgectl (its own process)
// on the same SQLite file. All of them name the same problems in the same
// order; the problem set keeps a row for every part of the list.
class TestMatchListReaders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void everyReaderNamesTheSameProblems_data();
    void everyReaderNamesTheSameProblems();

private:
    // judgectl on the pages' judge database, with a settings store of its own.
    static JudgectlRun judgectl(const QStringList& arguments);
    // The submit page's answer to alice's program for the problem.
    PageValues submit(int problem);
    PageFixture fixture;
};

namespace {

const QList<int> allProblems{1001, 1002, 1003, 1004};

QStringList numbers(const QList<int>& problems)
{
    QStringList texts;
    for (const int problem : problems)
        texts << QString::number(problem);
    return texts;
}

// The first field of each line.
QStringList firstFields(const QString& lines)
{
    QStringList fields;
    for (const QString& line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        fields << line.section(QLatin1Char('\t'), 0, 0);
    return fields;
}

} // namespace

void TestMatchListReaders::initTestCase()
{
    // The strict rules take programs only for the match's problems.
    QVERIFY2(fixture.start(JudgeStore(), {{"contest/strictRules", true}}),
             qPrintable(fixture.error()));
    QVERIFY(fixture.addResultPageData());
    for (const int id : {1003, 1004}) {
        ProblemRow row;
        row.id = id;
        row.title = QStringLiteral("Problem %1").arg(id);
        QVERIFY(fixture.addProblem(row));
    }
}

void TestMatchListReaders::init()
{
    fixture.resetMatchState();
    QVERIFY(fixture.exec("delete from solution"));
    // The problem set and the standings are read afresh in every test.
    fixture.advanceWebCacheClock(3600 * 1000);
}

void TestMatchListReaders::everyReaderNamesTheSameProblems_data()
{
    QTest::addColumn<QString>("list");
    // The problem set's rows: the problem of each part, 0 for none.
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("named");

    QTest::newRow("as judgectl writes it")
        << "1002,1001,1003" << QList<int>{1002, 1001, 1003} << QList<int>{1002, 1001, 1003};
    // Blanks around numbers, an empty part, a duplicate (its last place
    // counts), a sign and a word.
    QTest::newRow("edited by hand")
        << " 1003 , 1001,,x1,1002,1001, +1004" << QList<int>{1003, 0, 0, 0, 1002, 1001, 0}
        << QList<int>{1003, 1002, 1001};
    QTest::newRow("naming nothing") << ",abc, -1001" << QList<int>{0, 0, 0} << QList<int>{};
}

void TestMatchListReaders::everyReaderNamesTheSameProblems()
{
    QFETCH(QString, list);
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, named);
    QVERIFY(fixture.setMatchOrder(list));

    // judgectl lists the named problems with their titles, and says what
    // else the stored list holds.
    const JudgectlRun show = judgectl({"match", "show"});
    QCOMPARE(show.exitCode, 0);
    QCOMPARE(firstFields(show.out), numbers(named));
    QCOMPARE(show.err.contains("name no problem"), rows.size() != named.size());

    // Before the start the standings take their columns from the list itself.
    QCOMPARE(fixture.htmlPageAs("/standing", "alice").values("problem.id"), numbers(named));

    PageClient admin(fixture.port());
    QVERIFY(admin.login("admin", "pw"));
    QCOMPARE(admin.postForm("/left", "startmatch=1").values().value("IsMatchStart"),
             QString("yes"));

    const PageValues set = fixture.htmlPageAs("/problemset", "alice");
    QCOMPARE(set.value("IsHidden"), QString("no"));
    QCOMPARE(set.values("probinfo.Id"), numbers(rows));

    for (const int problem : allProblems) {
        const PageValues answer = submit(problem);
        if (named.contains(problem)) {
            QCOMPARE(answer.value("IsStored"), QString("yes"));
        } else {
            QCOMPARE(answer.value("IsRefused"), QString("yes"));
            QCOMPARE(answer.value("RefuseMsg"), QString("这道题不属于本场比赛，不能提交。"));
        }
    }

    // The running match's record holds the list as it was at the start.
    fixture.advanceWebCacheClock(3600 * 1000);
    QCOMPARE(fixture.htmlPageAs("/standing", "alice").values("problem.id"), numbers(named));
    const JudgectlRun matches = judgectl({"match", "list"});
    QCOMPARE(matches.exitCode, 0);
    const QStringList lines = matches.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2); // the heading and the match
    QCOMPARE(lines.at(1).section(QLatin1Char('\t'), 6, 6), numbers(named).join(QLatin1Char(',')));
}

PageValues TestMatchListReaders::submit(int problem)
{
    // One program at a time: the interval between a user's programs is
    // not what this test is about.
    if (!fixture.exec("delete from solution"))
        return PageValues();
    PageClient alice(fixture.port());
    if (!alice.login("alice", "pw"))
        return PageValues();
    return alice
        .post("/submit", "program=int+main(){}&lang=0&probid=" + QByteArray::number(problem))
        .values();
}

JudgectlRun TestMatchListReaders::judgectl(const QStringList& arguments)
{
    const QTemporaryDir home;
    return runJudgectl(QStringLiteral(JUDGECTL_PROGRAM), home.path(),
                       QStringList{QStringLiteral("--db"), QString::fromUtf8(databaseName)}
                           + arguments);
}

QTEST_GUILESS_MAIN(TestMatchListReaders)
#include "tst_matchlistreaders.moc"
