#include "standings.h"

#include <QtTest>

namespace {

// The start of the match in every case: 2025-03-01 09:00:00 UTC.
constexpr qint64 startMs = 1740819600000;

int resultCode(const QString& name)
{
    static const QHash<QString, int> codes = {
        {"WAIT", 0}, {"RUN", 3}, {"AC", 4},  {"PE", 5},  {"WA", 6},  {"TLE", 7},
        {"MLE", 8},  {"RE", 10}, {"CE", 11}, {"DE", 14}, {"NR", 15},
    };
    return codes.value(name, -1);
}

// "alice A WA 12" (minute 12 of the match), "bob B AC 7:30" (7 min 30 s),
// "eve A 60 3" (a wrong answer with 60 points; 100 is accepted); minute -1
// is before the start. Problems A, B,
// C are 1001, 1002, 1003. Submission order is the order of the list.
QVector<Standings::Submission> parse(const QString& text)
{
    QVector<Standings::Submission> submissions;
    qint64 id = 0;
    for (const QString& item : text.split(';', Qt::SkipEmptyParts)) {
        const QStringList f = item.simplified().split(' ');
        Standings::Submission s;
        s.id = ++id;
        s.user = f.at(0);
        s.problem = 1001 + (f.at(1).at(0).unicode() - 'A');
        const int code = resultCode(f.at(2));
        s.result = code >= 0 ? code : (f.at(2) == "100" ? 4 : 6);
        s.score = code >= 0 ? (code == 4 ? 100 : 0) : f.at(2).toInt();
        const QStringList at = f.at(3).split(':');
        const qint64 seconds = at.at(0).toLongLong() * 60 + at.value(1).toLongLong();
        // Stored times have whole seconds.
        s.submittedMs = (startMs / 1000 + seconds) * 1000;
        submissions.append(s);
    }
    return submissions;
}

// "1 alice 2 30 | +1 - +": rank, name, total, penalty, then the cells.
QStringList shown(const QVector<Standings::Line>& lines, int mode)
{
    QStringList rows;
    for (const Standings::Line& line : lines) {
        QStringList cells;
        for (const Standings::Cell& cell : line.cells)
            cells << Standings::cellText(cell, mode);
        rows << QStringLiteral("%1 %2 %3 %4 | %5")
                    .arg(line.rank)
                    .arg(line.user)
                    .arg(line.total)
                    .arg(line.penalty)
                    .arg(cells.join(' '));
    }
    return rows;
}

} // namespace

// The standings computation as a table of contests: submissions in,
// ranked lines and cells out.
class TestStandings : public QObject
{
    Q_OBJECT

private slots:
    void ranking_data();
    void ranking();
    void windowBoundsAreSeconds();
};

void TestStandings::ranking_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("submissions");
    // Rules beside the mode: "end=M" (ended at minute M), "freeze=M",
    // "ce" (compile errors count), "penalty=N".
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("tries after the solve do not count")
        << 2 << "alice A WA 3; alice A AC 10; alice A TLE 12"
        << "" << QStringList{"1 alice 1 30 | +1 - -"};
    QTest::newRow("rejected only: no penalty") << 2 << "alice A WA 3"
                                               << "" << QStringList{"1 alice 0 0 | -1 - -"};
    QTest::newRow("accepted twice: the first counts") << 2 << "alice A AC 5; alice A AC 9"
                                                      << "" << QStringList{"1 alice 1 5 | + - -"};
    QTest::newRow("compile error before the solve") << 2 << "alice A CE 2; alice A AC 6"
                                                    << "" << QStringList{"1 alice 1 6 | + - -"};
    QTest::newRow("compile error counted when the contest says so")
        << 2 << "alice A CE 2; alice A AC 6"
        << "ce" << QStringList{"1 alice 1 26 | +1 - -"};
    QTest::newRow("the judge's failures never count")
        << 2
        << "alice A DE 1; alice A NR 2; alice A WAIT 3; alice A RUN 4; alice B PE 5;"
           " alice B MLE 6; alice B RE 7; alice B AC 8"
        << "ce" << QStringList{"1 alice 1 68 | - +3 -"};
    // The organiser's walk-through: by the old rule bob (55) ranked above
    // alice (76); by ICPC rules alice has 26, bob 34.
    QTest::newRow("alice and bob")
        << 2
        << "alice A AC 3; alice A WA 10; alice B AC 8; alice C AC 15; alice D WA 10;"
           "bob A WA 2; bob A AC 4; bob B AC 5; bob C AC 5; bob D WA 1"
        << "" << QStringList{"1 alice 3 26 | + + + -1", "2 bob 3 34 | +1 + + -1"};
    QTest::newRow("after the end by hand nothing counts")
        << 2 << "alice A WA 3; alice A AC 41; bob A AC 39:59"
        << "end=40" << QStringList{"1 bob 1 39 | + - -", "2 alice 0 0 | -1 - -"};
    QTest::newRow("before the start nothing counts") << 2 << "alice A AC -1; bob A AC 0:00"
                                                     << "" << QStringList{"1 bob 1 0 | + - -"};
    QTest::newRow("the administrator is not ranked")
        << 2 << "admin A AC 1; admin B AC 2; alice A WA 3"
        << "" << QStringList{"1 alice 0 0 | -1 - -"};
    QTest::newRow("equal entries share a rank, listed by name")
        << 2 << "dave A AC 10; carol A AC 10; bob A AC 5; erin B AC 20; erin A WA 1"
        << ""
        << QStringList{"1 bob 1 5 | + - -", "2 carol 1 10 | + - -", "2 dave 1 10 | + - -",
                       "4 erin 1 20 | -1 + -"};
    QTest::newRow("equal penalty: the earlier last solve first")
        << 2 << "bob A AC 10; bob B AC 30; alice A AC 20; alice B AC 20"
        << "" << QStringList{"1 alice 2 40 | + + -", "2 bob 2 40 | + + -"};
    QTest::newRow("frozen: later tries are pending")
        << 2
        << "alice A WA 5; alice A WA 50; alice A AC 55; bob A AC 10; bob A WA 51; bob B WA 52;"
           "carol C WAIT 53"
        << "freeze=45"
        << QStringList{"1 bob 1 10 | + ?1 -", "2 alice 0 0 | -1 ?2 - -", "2 carol 0 0 | - - ?1"};
    QTest::newRow("penalty minutes of the contest")
        << 2 << "alice A WA 1; alice A AC 2"
        << "penalty=10" << QStringList{"1 alice 1 12 | +1 - -"};
    QTest::newRow("scores: the sum of the best")
        << 1 << "alice A 40 3; alice A 100 7; alice B 50 9; bob A 100 4; bob B 100 6; bob C WAIT 8"
        << "" << QStringList{"1 bob 200 10 | 100 100 0", "2 alice 150 56 | 100 50 0"};
    QTest::newRow("scores: a first wrong try costs, the best counts its minute")
        << 3 << "alice A WA 1; alice A AC 5; alice A 100 6"
        << "" << QStringList{"1 alice 100 45 | 100 0 0"};
    QTest::newRow("scores: frozen") << 1 << "alice A 30 1; alice A 90 50"
                                    << "freeze=45" << QStringList{"1 alice 30 21 | 30 ?1 0 0"};
}

void TestStandings::ranking()
{
    QFETCH(int, mode);
    QFETCH(QString, submissions);
    QFETCH(QString, rules);
    QFETCH(QStringList, lines);

    Standings::Rules r;
    r.mode = mode;
    r.problems = {1001, 1002, 1003};
    r.startMs = startMs;
    r.administrator = QStringLiteral("admin");
    for (const QString& rule : rules.split(' ', Qt::SkipEmptyParts)) {
        const QString value = rule.section('=', 1);
        if (rule.startsWith("end="))
            r.endMs = startMs + value.toLongLong() * 60000;
        else if (rule.startsWith("freeze="))
            r.frozenFromMs = startMs + value.toLongLong() * 60000;
        else if (rule == "ce")
            r.compileErrorPenalty = true;
        else if (rule.startsWith("penalty="))
            r.penaltyMinutes = value.toInt();
    }
    // A fourth problem takes part in the alice and bob example.
    if (submissions.contains(" D "))
        r.problems << 1004;
    QCOMPARE(shown(Standings::compute(parse(submissions), r), mode), lines);
}

void TestStandings::windowBoundsAreSeconds()
{
    // Times are stored to the second: a submission in the second of the
    // start counts (at minute 0), one in the second the match ended by
    // hand counts too, the next second does not.
    Standings::Rules r;
    r.mode = 2;
    r.problems = {1001};
    r.startMs = startMs + 400;
    r.endMs = startMs + 60400; // ended by hand at 09:01:00.400
    Standings::Submission s;
    s.user = "alice";
    s.problem = 1001;
    s.result = 4;
    s.submittedMs = startMs;
    QVERIFY(Standings::insideWindow(s.submittedMs, r));
    QVERIFY(Standings::insideWindow(startMs + 60000, r));
    QVERIFY(!Standings::insideWindow(startMs + 61000, r));
    QVERIFY(!Standings::insideWindow(startMs - 1000, r));
    QCOMPARE(Standings::compute({s}, r).value(0).penalty, 0);
    r.countNothing = true;
    QVERIFY(Standings::compute({s}, r).isEmpty());
}

QTEST_GUILESS_MAIN(TestStandings)
#include "tst_standings.moc"
