// The cost of running a program through progrun and through the sandbox,
// against running it directly: a table of the median and the fastest wall
// time of each way, the runs interleaved so that a busy machine weighs on
// all of them alike.
//
// Usage: runnerbench <progrun> <sandboxagent> <program> [runs]
// The program is run with the argument 0 and should end at once.

#include "sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

// Declared here so posix_spawn can hand this process's environment to every child.
extern char** environ;

namespace {

// One way of running the program: the label printed in the table, a callable that does one run and
// reports success, and the wall times in milliseconds that measure appends and printTable reads.
struct Row
{
    const char* name;
    std::function<bool()> once;
    std::vector<double> ms;
};

// Starts a program with its output discarded and waits for it.
bool spawnAndWait(const std::vector<std::string>& argv)
{
    // posix_spawn wants a null-terminated array of char*, so the pointers point into the caller's
    // strings, which outlive the spawn because argv is held by reference until this returns.
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output and error go to /dev/null, so the program's output never reaches
    // the table.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // arguments[0] is used as a path with no PATH search, so every program passed in must be named
    // by a path.
    const bool started =
        posix_spawn(&pid, arguments[0], &actions, nullptr, arguments.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // True when the child started, was reaped and exited normally. The exit code is not looked at,
    // so any code counts as success, while a death by signal does not.
    return started && waitpid(pid, &status, 0) == pid && WIFEXITED(status);
}

// Sorts a copy; an odd count gives the middle value, an even count the mean of the two middle
// ones, e.g. {3,1,4,2} sorts to 1,2,3,4 and gives 2.5. An empty vector must not be passed;
// printTable skips empty rows before calling it.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// tools holds the progrun path at index 0 and the agent path at index 1; the program's directory
// is bound at /bench, where main's run.argv looks for the program.
SandboxConfig sandboxConfig(const QString& scratch, const QStringList& tools,
                            const QString& programDir)
{
    SandboxConfig config;
    config.scratchDir = scratch;
    config.tools.runnerPath = tools.at(0);
    config.tools.agentPath = tools.at(1);
    config.binds.append(
        {QFileInfo(programDir).absoluteFilePath(), QStringLiteral("/bench"), false});
    return config;
}

void printTable(const std::vector<Row>& rows, int runs)
{
    std::printf("Cost of a run of a trivial program (median and fastest of %d runs, wall time)\n",
                runs);
    std::printf("%-44s %10s %10s %12s\n", "how", "median ms", "min ms", "over direct");
    // The first row, the direct run, is the baseline of the last column. It always has samples
    // because measure covers at least two rows.
    const double direct = median(rows.front().ms);
    for (const Row& row : rows) {
        if (row.ms.empty()) {
            std::printf("%-44s %10s\n", row.name, "n/a");
            continue;
        }
        const double value = median(row.ms);
        const double fastest = *std::min_element(row.ms.begin(), row.ms.end());
        // A row's own value minus the direct median, so the direct row shows +0.000.
        std::printf("%-44s %10.3f %10.3f %+12.3f\n", row.name, value, fastest,
                    row.once ? value - direct : 0.0);
    }
}

// Runs the first `used` rows in turn, `runs` times.
bool measure(std::vector<Row>* rows, int runs, size_t used)
{
    // Runs go in the outer loop and rows in the inner one, so each pass runs every row once and
    // load spread over time falls on all rows alike. The first failure stops everything and leaves
    // the samples taken so far.
    for (int i = 0; i < runs; ++i) {
        for (size_t r = 0; r < used; ++r) {
            Row& row = (*rows)[r];
            QElapsedTimer clock;
            clock.start();
            if (!row.once()) {
                std::fprintf(stderr, "%s failed\n", row.name);
                return false;
            }
            row.ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: runnerbench <progrun> <sandboxagent> <program> [runs]\n");
        return 2;
    }
    const QStringList tools{QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath(),
                            QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath()};
    const std::string program = argv[3];
    // Defaults to 30. A non-numeric or non-positive count becomes 1, because atoi gives 0 for
    // text.
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 30;
    const QFileInfo programFile(QString::fromLocal8Bit(argv[3]));

    QTemporaryDir base;
    // The sandbox user must reach the scratch directories.
    QFile::setPermissions(base.path(), QFileDevice::Permissions(0x7755));
    int scratchCount = 0;
    // Each call makes a new numbered subdirectory (box1, box2, ...), so no two sandboxes share a
    // scratch directory. The mkdir result is not checked.
    const auto newScratch = [&] {
        const QString path = base.filePath(QStringLiteral("box%1").arg(++scratchCount));
        QDir().mkdir(path);
        return path;
    };

    // One sandbox opened once and reused by the per-test row.
    Sandbox sandbox(sandboxConfig(newScratch(), tools, programFile.path()));
    QString error;
    const bool isolated = sandbox.open(&error);
    if (!isolated)
        std::printf("No sandbox here (%s): its rows are left empty.\n\n", qPrintable(error));
    SandboxRun run;
    run.argv = QStringList{"/bench/" + programFile.fileName(), "0"};

    std::vector<Row> rows{
        {"program run directly",
         [&] {
             return spawnAndWait({program, "0"});
         },
         {}},
        {"program run by progrun",
         [&] {
             return spawnAndWait({argv[1], program, "0"});
         },
         {}},
        {"progrun in an open sandbox (per test)",
         [&] { return sandbox.run(run).status == SandboxResult::Finished; },
         {}},
        {"setting a sandbox up and down (per sandbox)",
         [&] {
             // Opened and destroyed inside the call, so the time covers setup and teardown. Every
             // sample uses one more scratch directory.
             Sandbox fresh(sandboxConfig(newScratch(), tools, programFile.path()));
             QString reason;
             return fresh.open(&reason);
         },
         {}},
    };
    // Without a sandbox only the first two rows run; the others keep no samples and print n/a.
    if (!measure(&rows, runs, isolated ? rows.size() : 2))
        return 1;
    printTable(rows, runs);
    return 0;
}
