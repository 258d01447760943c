// Judging throughput and pick-up latency of judged, for bench/judged/run.sh.
//
//   judgedbench [--submissions N] [--tests T] [--workers W ...] [--pickups P]
//
// Makes a judge database the way the tests do (JudgedFixture), with one A+B
// problem of T tests and N correct A+B submissions in C, runs
// `judged --once` once per worker count (0 = the default the settings give)
// and prints a table; then the judge with one worker against the same
// programs compiled and run bare, one by one (goals: at most 1.25 times
// the bare wall time, at most 5 ms per test over a direct run); then how
// long a running judge takes to claim a submission after it is inserted.
#include "judgedfixture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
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

// The same work without the judge, one by one: each submission compiled
// with the judge's C command line, then run directly on every test with
// the input on standard input and its output compared; the wall time in ms.
qint64 bareRun(int submissions, int tests, QString* failure)
{
    QTemporaryDir dir;
    // The tests of problem(), drawn from the same seed.
    QList<QPair<QByteArray, QByteArray>> cases;
    QRandomGenerator random(20261214);
    for (int i = 1; i <= tests; ++i) {
        const qint64 a = random.bounded(2000000001) - 1000000000;
        const qint64 b = random.bounded(2000000001) - 1000000000;
        cases.append({QByteArray::number(a) + ' ' + QByteArray::number(b) + '\n',
                      QByteArray::number(a + b) + '\n'});
    }
    const QString source = dir.filePath(QStringLiteral("main.c"));
    QFile file(source);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(aPlusB) < 0) {
        *failure = QStringLiteral("cannot write the program for the bare run");
        return -1;
    }
    file.close();
    const QString binary = dir.filePath(QStringLiteral("main"));
    QElapsedTimer clock;
    clock.start();
    for (int s = 0; s < submissions; ++s) {
        QProcess compiler;
        compiler.start(QStringLiteral("/usr/bin/gcc"),
                       {"-DONLINE_JUDGE", "-O2", "-std=gnu11", "-o", binary, source, "-lm"});
        if (!compiler.waitForFinished(60000) || compiler.exitCode() != 0) {
            *failure = QStringLiteral("gcc failed in the bare run");
            return -1;
        }
        for (const auto& test : qAsConst(cases)) {
            QProcess program;
            program.start(binary, QStringList());
            program.write(test.first);
            program.closeWriteChannel();
            if (!program.waitForFinished(10000)
                || program.readAllStandardOutput().trimmed() != test.second.trimmed()) {
                *failure = QStringLiteral("the program answered wrongly in the bare run");
                return -1;
            }
        }
    }
    return clock.elapsed();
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

    // Against the bare run, with the judge's default single worker.
    {
        QString failure;
        const qint64 judgeMs = throughput(submissions, tests, 1, &failure);
        const qint64 bareMs = judgeMs < 0 ? -1 : bareRun(submissions, tests, &failure);
        if (bareMs <= 0) {
            std::fprintf(stderr, "judgedbench: %s\n", qPrintable(failure));
            return 1;
        }
        const double ratio = double(judgeMs) / double(bareMs);
        const double overheadPerTest = double(judgeMs - bareMs) / (submissions * tests);
        std::printf("\nThe judge (1 worker) against compiling and running the same programs bare,"
                    " one by one:\n\n");
        std::printf(
            "| measure | judge | bare | result | goal | met |\n|---|---|---|---|---|---|\n");
        std::printf("| wall time s | %.2f | %.2f | %.2fx | <= 1.25x | %s |\n", judgeMs / 1000.0,
                    bareMs / 1000.0, ratio, ratio <= 1.25 ? "yes" : "no");
        std::printf("| ms per test over a direct run | | | %.2f | <= 5 | %s |\n", overheadPerTest,
                    overheadPerTest <= 5.0 ? "yes" : "no");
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
