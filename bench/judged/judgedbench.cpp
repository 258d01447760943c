// Judging throughput and pick-up latency of judged, for bench/judged/run.sh.
//
//   judgedbench [--submissions N] [--tests T] [--workers W ...] [--pickups P]
//
// Makes a judge database the way the tests do (JudgedFixture), with one A+B
// problem of T tests and N correct A+B submissions in C, runs
// `judged --once` once per worker count (0 = the default the settings give)
// and prints a table; then measures how long a running judge takes to claim
// a submission after it is inserted.
#include "judgedfixture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

const char* const aPlusB = R"(#include <stdio.h>
int main(void) { long long a, b; if (scanf("%lld %lld", &a, &b) != 2) return 1; printf("%lld\n", a + b); return 0; }
)";

TestDataWriter problem(int tests)
{
    TestDataWriter data;
    QRandomGenerator random(20261214);
    for (int i = 1; i <= tests; ++i) {
        const qint64 a = random.bounded(2000000001) - 1000000000;
        const qint64 b = random.bounded(2000000001) - 1000000000;
        data.addTest({QString::number(i), 1, i == 1},
                     QByteArray::number(a) + ' ' + QByteArray::number(b) + '\n',
                     QByteArray::number(a + b) + '\n');
    }
    return data;
}

// One judged --once run over N fresh submissions; the wall time in ms.
qint64 throughput(int submissions, int tests, int workers, QString* failure)
{
    JudgedFixture judge;
    if (!judge.isValid() || !judge.addProblem(1001, problem(tests))) {
        *failure = judge.error();
        return -1;
    }
    for (int i = 0; i < submissions; ++i)
        judge.submit(QString::fromLatin1(aPlusB), 1001, JudgedFixture::C);
    QStringList arguments = QStringList{"--once"} + JudgedFixture::sandboxArguments();
    if (workers > 0)
        arguments << "--workers" << QString::number(workers);
    QElapsedTimer clock;
    clock.start();
    const JudgedFixture::Run run = judge.runJudged(arguments, 3600000);
    const qint64 elapsed = clock.elapsed();
    const int accepted = judge.count("select count(*) from solution where result = 4");
    if (!run.finished || run.exitCode != 0 || accepted != submissions) {
        *failure = QStringLiteral("judged failed or judged wrongly (%1 of %2 accepted): %3")
                       .arg(accepted)
                       .arg(submissions)
                       .arg(QString::fromLocal8Bit(run.standardError.right(2000)));
        return -1;
    }
    return elapsed;
}

// Milliseconds from insertion to claim, for submissions inserted one at a
// time into an idle running judge.
QList<qint64> pickups(int count, QString* failure)
{
    QList<qint64> latencies;
    JudgedFixture judge;
    if (!judge.isValid() || !judge.addProblem(1001, problem(1))) {
        *failure = judge.error();
        return latencies;
    }
    std::unique_ptr<QProcess> process = judge.startJudged(JudgedFixture::sandboxArguments());
    if (!process
        || !JudgedFixture::waitFor(
            [&] { return judge.count("select count(*) from judge_workers") > 0; }, 30000)) {
        *failure = QStringLiteral("judged did not start");
        return latencies;
    }
    for (int i = 0; i < count; ++i) {
        // A random phase against the judge's polling.
        QThread::msleep(QRandomGenerator::global()->bounded(300));
        QElapsedTimer clock;
        clock.start();
        const qint64 id = judge.submit(QString::fromLatin1(aPlusB), 1001, JudgedFixture::C);
        while (judge.row(id).result == 0 && clock.elapsed() < 10000)
            QThread::usleep(500);
        latencies.append(clock.elapsed());
        JudgedFixture::waitFor([&] { return judge.row(id).result >= 4; }, 60000);
    }
    process->terminate();
    process->waitForFinished(30000);
    return latencies;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption submissionsOption("submissions", "Submissions per run.", "N", "100");
    const QCommandLineOption testsOption("tests", "Tests of the problem.", "T", "10");
    const QCommandLineOption workersOption("workers", "Worker counts, 0 = default.", "W");
    const QCommandLineOption pickupsOption("pickups", "Pick-up measurements.", "P", "20");
    parser.addOptions({submissionsOption, testsOption, workersOption, pickupsOption});
    parser.process(app);
    const int submissions = parser.value(submissionsOption).toInt();
    const int tests = parser.value(testsOption).toInt();
    QStringList workerCounts = parser.values(workersOption);
    if (workerCounts.isEmpty())
        workerCounts = QStringList{"0"};

    std::printf("judged: %d A+B submissions in C, %d tests each, %s\n\n", submissions, tests,
                JudgedFixture::sandboxed() ? "sandboxed" : "WITHOUT sandbox (no isolation here)");
    std::printf("| workers | wall time s | submissions/s | tests/s | ms per submission |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const QString& count : qAsConst(workerCounts)) {
        QString failure;
        const qint64 ms = throughput(submissions, tests, count.toInt(), &failure);
        if (ms < 0) {
            std::fprintf(stderr, "judgedbench: %s\n", qPrintable(failure));
            return 1;
        }
        const QString label = count == "0" ? QStringLiteral("%1 (default)").arg(1) : count;
        std::printf("| %s | %.2f | %.1f | %.0f | %.1f |\n", qPrintable(label), ms / 1000.0,
                    submissions * 1000.0 / ms, submissions * tests * 1000.0 / ms,
                    double(ms) / submissions);
        std::fflush(stdout);
    }

    QString failure;
    QList<qint64> latencies = pickups(parser.value(pickupsOption).toInt(), &failure);
    if (latencies.isEmpty()) {
        std::fprintf(stderr, "judgedbench: %s\n", qPrintable(failure));
        return 1;
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("\nPick-up by a running judge (insert to claim), %d submissions:"
                " median %lld ms, max %lld ms\n",
                int(latencies.size()), latencies.at(latencies.size() / 2), latencies.last());
    return 0;
}
