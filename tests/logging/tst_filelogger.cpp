/*
 * Exercises FileLogger end to end through real files. Each test writes an INI "logging" group with
 * LogConfig, builds a logger on it, logs, and then reads back the log file, its numbered backups
 * and the captured standard error. init remembers the active Qt message handler and creates a
 * fresh temporary directory; cleanup restores that handler, so installAsMessageHandler in one test
 * cannot leak into the next. Effects that depend on the logger's timer, such as delayed flushing,
 * rotation and settings reloads, are polled with QTRY macros for up to waitLimit. main doubles as
 * a child-process entry point, so the fatal test can watch an abort without taking the runner
 * down.
 */
#include "filelogger.h"
#include "logger.h"
#include "stderrcapture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

using tarnvik::FileLogger;
using tarnvik::Logger;

namespace {

// Milliseconds the QTRY polls allow for timer-driven effects such as delayed flushes, rotation and
// settings reloads.
const int waitLimit = 15000;

// Returns an empty array when the file is missing or unreadable, so a missing file and an empty
// one compare the same; tests that care about existence check it separately.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates first and reports success only if every byte was written.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(content) == content.size();
}

// A "logging" group in an INI file, edited on disk as an operator would,
// and the settings object a FileLogger reads it through.
class LogConfig
{
public:
    // The file is written before QSettings opens it, so the first read sees these entries;
    // entering the group once lets the logger read its keys without the "logging/" prefix.
    LogConfig(const QString& path, const QStringList& entries)
        : path(path)
    {
        rewrite(entries);
        settings.reset(new QSettings(path, QSettings::IniFormat));
        settings->beginGroup(QStringLiteral("logging"));
    }

    // Each entry becomes one key=value line under the group header, e.g. {"fileName=a.log",
    // "minLevel=WARN"} gives "[logging]\nfileName=a.log\nminLevel=WARN\n". On a failed write,
    // QVERIFY returns only from this method, not from the calling test.
    void rewrite(const QStringList& entries) const
    {
        const QByteArray text = "[logging]\n" + entries.join(QLatin1Char('\n')).toUtf8() + '\n';
        QVERIFY(writeFile(path, text));
    }

    // The pointer stays owned by this object and is destroyed with it.
    QSettings* group() const { return settings.data(); }

private:
    QString path;
    QScopedPointer<QSettings> settings;
};

// Entry point of the child process started by fatalIsLoggedThenAborts, where argv[2] is the
// configuration path. The logger is installed as the message handler so that qFatal passes through
// it, and the final return is never expected to run because qFatal aborts.
int runFatalChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QSettings settings(QString::fromLocal8Bit(argv[2]), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("logging"));
    FileLogger logger(&settings, 0);
    logger.installAsMessageHandler();
    qInfo("child started");
    qFatal("fatal ending");
    return 0;
}

} // namespace

class FileLoggerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void minLevelNames_data();
    void minLevelNames();
    void relativeFileName_data();
    void relativeFileName();
    void missingFileNameFallsBackToStderr();
    void infoIsFlushedAtOnceOthersByTimer();
    void formatsWithCommas();

    void rotation_data();
    void rotation();
    void rotationStartsNewFile();
    void rotationThreshold_data();
    void rotationThreshold();

    void reloadChangesLevel();
    void reloadChangesFile();

    void writeErrorFallsBackToStderr();
    void openFailureWhileLoggingDoesNotDeadlock();
    void manyThreads_data();
    void manyThreads();
    void fatalIsLoggedThenAborts();

private:
    // Handler that was active before the test, put back in cleanup.
    QtMessageHandler previousHandler = nullptr;
    // Recreated for each test so that every test starts with an empty directory; resetting it in
    // cleanup deletes the files.
    QScopedPointer<QTemporaryDir> dir;
    // Resolves a name inside the current test's temporary directory, so it is only usable between
    // init and cleanup.
    QString path(const QString& name) const { return dir->filePath(name); }
};

void FileLoggerTest::init()
{
    // Qt offers no getter for the handler, so installing null returns the current one, which is
    // put straight back.
    previousHandler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(previousHandler);
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
}

void FileLoggerTest::cleanup()
{
    qInstallMessageHandler(previousHandler);
    dir.reset();
}

// Each row adds one minLevel entry, or none, and lists which of the five one-letter messages must
// reach the file. Names match case-sensitively, and the numbers follow QtMsgType values, where 1
// is warning and 4 is info. An unrecognised value such as "warn" or an empty one therefore keeps
// every level.
void FileLoggerTest::minLevelNames_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("written");

    const QByteArray all = "D\nI\nW\nC\nF\n";
    // The empty entry still becomes an empty line in the INI file, which leaves minLevel unset.
    QTest::newRow("no key") << QString() << all;
    QTest::newRow("ALL") << "minLevel=ALL" << all;
    QTest::newRow("DEBUG") << "minLevel=DEBUG" << all;
    QTest::newRow("0") << "minLevel=0" << all;
    QTest::newRow("INFO") << "minLevel=INFO" << QByteArray("I\nW\nC\nF\n");
    QTest::newRow("4") << "minLevel=4" << QByteArray("I\nW\nC\nF\n");
    QTest::newRow("WARNING") << "minLevel=WARNING" << QByteArray("W\nC\nF\n");
    QTest::newRow("WARN") << "minLevel=WARN" << QByteArray("W\nC\nF\n");
    QTest::newRow("1") << "minLevel=1" << QByteArray("W\nC\nF\n");
    QTest::newRow("ERROR") << "minLevel=ERROR" << QByteArray("C\nF\n");
    QTest::newRow("CRITICAL") << "minLevel=CRITICAL" << QByteArray("C\nF\n");
    QTest::newRow("2") << "minLevel=2" << QByteArray("C\nF\n");
    QTest::newRow("FATAL") << "minLevel=FATAL" << QByteArray("F\n");
    QTest::newRow("3") << "minLevel=3" << QByteArray("F\n");
    QTest::newRow("lower case is unknown") << "minLevel=warn" << all;
    QTest::newRow("empty is unknown") << "minLevel=" << all;
}

void FileLoggerTest::minLevelNames()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, written);

    // Capturing keeps the logger's "Logging to" notice out of the test output.
    StderrCapture capture;
    const LogConfig config(
        path(QStringLiteral("config.ini")),
        {QStringLiteral("fileName=app.log"), QStringLiteral("msgFormat={msg}"), entry});
    FileLogger logger(config.group(), 0);
    logger.log(QtDebugMsg, QStringLiteral("D"));
    logger.log(QtInfoMsg, QStringLiteral("I"));
    logger.log(QtWarningMsg, QStringLiteral("W"));
    logger.log(QtCriticalMsg, QStringLiteral("C"));
    logger.log(QtFatalMsg, QStringLiteral("F"));
    // The fatal message is flushed at once and takes everything before it along.
    QCOMPARE(readFile(path(QStringLiteral("app.log"))), written);
}

// Relative names resolve against the directory of the configuration file (conf/), not the working
// directory. Expected paths are relative to the temporary directory, and "<dir>" is replaced by it
// so that the absolute case does not depend on where the test runs.
void FileLoggerTest::relativeFileName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected");

    QTest::newRow("subdirectory") << "logs/server.log"
                                  << "conf/logs/server.log";
    QTest::newRow("parent directory") << "../server.log"
                                      << "server.log";
    QTest::newRow("plain name") << "server.log"
                                << "conf/server.log";
    QTest::newRow("absolute") << "<dir>/abs/server.log"
                              << "abs/server.log";
}

void FileLoggerTest::relativeFileName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, expected);

    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("conf/logs")));
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("abs")));
    fileName.replace(QStringLiteral("<dir>"), dir->path());
    const QString expectedPath = path(expected);

    StderrCapture capture;
    const LogConfig config(
        path(QStringLiteral("conf/config.ini")),
        {QStringLiteral("fileName=") + fileName, QStringLiteral("msgFormat={msg}")});
    FileLogger logger(config.group(), 0);
    logger.log(QtInfoMsg, QStringLiteral("placed"));

    QCOMPARE(readFile(expectedPath), QByteArray("placed\n"));
    // The resolved path is announced once on standard error in cleaned form, so "../server.log"
    // appears without its "..".
    QCOMPARE(capture.text(), QByteArray("Logging to ") + expectedPath.toLocal8Bit() + '\n');
}

void FileLoggerTest::missingFileNameFallsBackToStderr()
{
    // Without the key the name resolves to the configuration directory itself.
    const QString dirPath = QDir::cleanPath(dir->path());
    // The ignore must be registered before the logger is built, since building it triggers the
    // warning. The directory path is escaped because it may contain regular-expression
    // metacharacters.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Cannot open log file %1: .+$")
                                                .arg(QRegularExpression::escape(dirPath))));
    StderrCapture capture;
    const LogConfig config(path(QStringLiteral("config.ini")),
                           {QStringLiteral("msgFormat=[{msg}]")});
    FileLogger logger(config.group(), 0);
    logger.log(QtInfoMsg, QStringLiteral("fallback"));

    // With no file open, standard error receives the notice followed by the formatted message
    // itself.
    QCOMPARE(capture.text(), "Logging to " + dirPath.toLocal8Bit() + "\n[fallback]\n");
}

// Debug and warning lines appear only after a timer tick, which the QTRY polls allow by spinning
// the event loop. Info and critical lines are already in the file when log() returns, which is why
// the file is read directly right after each call.
void FileLoggerTest::infoIsFlushedAtOnceOthersByTimer()
{
    StderrCapture capture;
    const LogConfig config(path(QStringLiteral("config.ini")),
                           {QStringLiteral("fileName=app.log"), QStringLiteral("msgFormat={msg}")});
    FileLogger logger(config.group(), 0);
    const QString logFile = path(QStringLiteral("app.log"));

    logger.log(QtDebugMsg, QStringLiteral("debug"));
    QCOMPARE(readFile(logFile), QByteArray());
    QTRY_COMPARE_WITH_TIMEOUT(readFile(logFile), QByteArray("debug\n"), waitLimit);

    logger.log(QtWarningMsg, QStringLiteral("warning"));
    QCOMPARE(readFile(logFile), QByteArray("debug\n"));
    QTRY_COMPARE_WITH_TIMEOUT(readFile(logFile), QByteArray("debug\nwarning\n"), waitLimit);

    logger.log(QtInfoMsg, QStringLiteral("info"));
    QCOMPARE(readFile(logFile), QByteArray("debug\nwarning\ninfo\n"));
    logger.log(QtCriticalMsg, QStringLiteral("critical"));
    QCOMPARE(readFile(logFile), QByteArray("debug\nwarning\ninfo\ncritical\n"));
}

// A comma in msgFormat must survive the INI round trip, since QSettings splits unquoted comma
// values into a list. {type} is padded to eight characters, so INFO becomes "INFO    ".
void FileLoggerTest::formatsWithCommas()
{
    StderrCapture capture;
    const LogConfig config(
        path(QStringLiteral("config.ini")),
        {QStringLiteral("fileName=app.log"), QStringLiteral("msgFormat={type}, {msg}")});
    FileLogger logger(config.group(), 0);
    logger.log(QtInfoMsg, QStringLiteral("first"));
    QCOMPARE(readFile(path(QStringLiteral("app.log"))), QByteArray("INFO    , first\n"));
}

// Each row seeds backups app.log.N holding "oldN", triggers one rotation with "new", and lists the
// surviving backups as "N=content". Only the unbroken run starting at .1 shifts up by one, so with
// {1, 3} and no limit, .1 moves to .2 while .3 keeps old3. Any file in that run that would land
// above maxBackups is deleted, and 0 means no cap, e.g. {1, 2, 3} with a cap of 2 keeps only new
// and old1.
void FileLoggerTest::rotation_data()
{
    QTest::addColumn<int>("maxBackups");
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("first backup") << 3 << QList<int>() << QStringList{"1=new"};
    QTest::newRow("limit reached")
        << 3 << QList<int>{1, 2, 3} << QStringList{"1=new", "2=old1", "3=old2"};
    QTest::newRow("limit below count")
        << 2 << QList<int>{1, 2, 3} << QStringList{"1=new", "2=old1"};
    QTest::newRow("no limit") << 0 << QList<int>{1, 2, 3}
                              << QStringList{"1=new", "2=old1", "3=old2", "4=old3"};
    QTest::newRow("gap, no limit")
        << 0 << QList<int>{1, 3} << QStringList{"1=new", "2=old1", "3=old3"};
    QTest::newRow("gap, limit 1") << 1 << QList<int>{1, 3} << QStringList{"1=new", "3=old3"};
    QTest::newRow("only later backups") << 0 << QList<int>{2} << QStringList{"1=new", "2=old2"};
}

void FileLoggerTest::rotation()
{
    QFETCH(int, maxBackups);
    QFETCH(QList<int>, existing);
    QFETCH(QStringList, expected);

    const QString logFile = path(QStringLiteral("app.log"));
    for (int number : existing)
        QVERIFY(writeFile(QStringLiteral("%1.%2").arg(logFile).arg(number),
                          "old" + QByteArray::number(number) + '\n'));

    StderrCapture capture;
    const LogConfig config(path(QStringLiteral("config.ini")),
                           {QStringLiteral("fileName=app.log"), QStringLiteral("msgFormat={msg}"),
                            QStringLiteral("maxSize=1"),
                            QStringLiteral("maxBackups=%1").arg(maxBackups)});
    // maxSize=1 makes any non-empty file too large, so the first size check after "new" rotates
    // it.
    FileLogger logger(config.group(), 0);
    logger.log(QtInfoMsg, QStringLiteral("new"));
    // The info line is written at once, but rotation waits for the timer, so .1 is polled.
    QTRY_COMPARE_WITH_TIMEOUT(readFile(logFile + QStringLiteral(".1")), QByteArray("new\n"),
                              waitLimit);

    QStringList backups;
    const QStringList names =
        QDir(dir->path()).entryList({QStringLiteral("app.log.*")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        backups << name.mid(8) + QLatin1Char('=')
                       + QString::fromUtf8(readFile(path(name))).trimmed();
    QCOMPARE(backups, expected);
    // Rotation leaves a new, empty app.log behind rather than no file.
    QVERIFY(QFile::exists(logFile));
    QCOMPARE(readFile(logFile), QByteArray());
}

// Checks that writing after a rotation goes to a reopened app.log rather than to the renamed file:
// "second" must be in app.log before the next rotation moves it, and the earlier backup shifts to
// .2. With maxSize=5, both "first\n" (6 bytes) and "second\n" (7 bytes) exceed the threshold.
void FileLoggerTest::rotationStartsNewFile()
{
    StderrCapture capture;
    const LogConfig config(path(QStringLiteral("config.ini")),
                           {QStringLiteral("fileName=app.log"), QStringLiteral("msgFormat={msg}"),
                            QStringLiteral("maxSize=5")});
    FileLogger logger(config.group(), 0);
    const QString logFile = path(QStringLiteral("app.log"));

    logger.log(QtInfoMsg, QStringLiteral("first"));
    QTRY_COMPARE_WITH_TIMEOUT(readFile(logFile + QStringLiteral(".1")), QByteArray("first\n"),
                              waitLimit);
    logger.log(QtInfoMsg, QStringLiteral("second"));
    QCOMPARE(readFile(logFile), QByteArray("second\n"));
    QTRY_COMPARE_WITH_TIMEOUT(readFile(logFile + QStringLiteral(".1")), QByteArray("second\n"),
                              waitLimit);
    QCOMPARE(readFile(logFile + QStringLiteral(".2")), QByteArray("first\n"));
    // Two rotations give exactly two backups.
    QVERIFY(!QFile::exists(logFile + QStringLiteral(".3")));
}

// maxSize is expected to be read as a 64-bit byte count. A limit of 100 is below the 201-byte line
// and rotates, 0 disables rotation, and 3000000000 lies above the signed 32-bit maximum of
// 2147483647, so it must not turn negative.
void FileLoggerTest::rotationThreshold_data()
{
    QTest::addColumn<QString>("maxSize");
    QTest::addColumn<bool>("rotates");

    QTest::newRow("below the file size") << "100" << true;
    QTest::newRow("zero never rotates") << "0" << false;
    QTest::newRow("3 GB") << "3000000000" << false;
    // Cut to 32 bits this would be 100.
    QTest::newRow("4 GB + 100") << "4294967396" << false;
}

void FileLoggerTest::rotationThreshold()
{
    QFETCH(QString, maxSize);
    QFETCH(bool, rotates);

    StderrCapture capture;
    const LogConfig config(path(QStringLiteral("config.ini")),
                           {QStringLiteral("fileName=app.log"), QStringLiteral("msgFormat={msg}"),
                            QStringLiteral("maxSize=") + maxSize});
    FileLogger logger(config.group(), 0);
    const QString logFile = path(QStringLiteral("app.log"));
    const QString backup = logFile + QStringLiteral(".1");
    // 200 characters plus the line feed make 201 bytes, above the 100-byte threshold.
    const QString message(200, QLatin1Char('x'));

    // A debug message reaches the file with the timer, which also checks the size.
    logger.log(QtDebugMsg, message);
    // Waits for whichever result the timer produced: the line in app.log or a backup.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(logFile).size() > 0 || QFile::exists(backup), waitLimit);
    QCOMPARE(QFile::exists(backup), rotates);
    // After a rotation, app.log is empty and the line lives in .1; otherwise it stays in app.log.
    QCOMPARE(readFile(rotates ? backup : logFile), message.toUtf8() + '\n');
}

// Edits the INI file on disk while the logger runs and waits for the logger to pick up the change
// by itself; nothing here calls reloadSettings.
void FileLoggerTest::reloadChangesLevel()
{
    StderrCapture capture;
    const LogConfig config(path(QStringLiteral("config.ini")),
                           {QStringLiteral("fileName=app.log"), QStringLiteral("msgFormat={msg}"),
                            QStringLiteral("minLevel=ALL")});
    FileLogger logger(config.group(), 100);
    const QString logFile = path(QStringLiteral("app.log"));

    // Logs a probe at the given level and a critical marker (flushed at once)
    // and tells whether the probe was written.
    int probeCount = 0;
    // probeCount makes every probe unique, so an earlier probe in the file cannot satisfy a later
    // check.
    const auto written = [&](QtMsgType type) {
        const QString probe = QStringLiteral("probe-%1").arg(++probeCount);
        logger.log(type, probe);
        logger.log(QtCriticalMsg, QStringLiteral("mark"));
        return readFile(logFile).contains(probe.toUtf8() + '\n');
    };

    QVERIFY(written(QtDebugMsg));
    config.rewrite({QStringLiteral("fileName=app.log"), QStringLiteral("msgFormat={msg}"),
                    QStringLiteral("minLevel=WARN")});
    // Polled because the new level applies only after the logger rereads the file; each poll logs
    // a fresh probe, so probes written before the reload do not matter.
    QTRY_VERIFY_WITH_TIMEOUT(!written(QtDebugMsg), waitLimit);
    QVERIFY(!written(QtInfoMsg));
    QVERIFY(written(QtWarningMsg));

    // A name in the wrong case leaves the level alone; the changed format
    // shows that this version of the file has been read.
    config.rewrite({QStringLiteral("fileName=app.log"), QStringLiteral("msgFormat=>{msg}"),
                    QStringLiteral("minLevel=warn")});
    // The comma expression logs a fresh "format" marker on every poll, then checks whether the
    // last line carries the new ">" prefix.
    QTRY_VERIFY_WITH_TIMEOUT((logger.log(QtCriticalMsg, QStringLiteral("format")),
                              readFile(logFile).endsWith(">format\n")),
                             waitLimit);
    logger.log(QtDebugMsg, QStringLiteral("still dropped"));
    logger.log(QtWarningMsg, QStringLiteral("still kept"));
    logger.log(QtCriticalMsg, QStringLiteral("end"));
    // The debug line is still dropped, which shows that the unknown "warn" left the WARN level in
    // place instead of falling back to every level as it does at construction.
    QVERIFY(readFile(logFile).endsWith(">format\n>still kept\n>end\n"));
}

// Changing fileName on disk makes the logger switch to second.log. Polling for that file waits for
// the reload before "two" is logged, and each switch is announced on standard error.
void FileLoggerTest::reloadChangesFile()
{
    StderrCapture capture;
    const LogConfig config(
        path(QStringLiteral("config.ini")),
        {QStringLiteral("fileName=first.log"), QStringLiteral("msgFormat={msg}")});
    FileLogger logger(config.group(), 100);
    logger.log(QtInfoMsg, QStringLiteral("one"));

    config.rewrite({QStringLiteral("fileName=second.log"), QStringLiteral("msgFormat={msg}")});
    const QString second = path(QStringLiteral("second.log"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(second), waitLimit);
    logger.log(QtInfoMsg, QStringLiteral("two"));

    QCOMPARE(readFile(path(QStringLiteral("first.log"))), QByteArray("one\n"));
    QCOMPARE(readFile(second), QByteArray("two\n"));
    QCOMPARE(capture.text(), "Logging to " + path(QStringLiteral("first.log")).toLocal8Bit()
                                 + "\nLogging to " + second.toLocal8Bit() + '\n');
}

// /dev/full opens normally but fails every write with no space left, which exercises the
// write-error path rather than the open-error path. Standard error must receive one "Cannot write"
// notice, followed by every line that could not be written, the first one included.
void FileLoggerTest::writeErrorFallsBackToStderr()
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("needs /dev/full to produce a write error");

    StderrCapture capture;
    const LogConfig config(
        path(QStringLiteral("config.ini")),
        {QStringLiteral("fileName=/dev/full"), QStringLiteral("msgFormat={msg}")});
    FileLogger logger(config.group(), 0);
    logger.installAsMessageHandler();
    qInfo("lost line");
    qInfo("next line");

    const QByteArray text = capture.text();
    const QByteArray expectedStart = "Logging to /dev/full\nCannot write to log file /dev/full: ";
    QVERIFY2(text.startsWith(expectedStart), text.constData());
    QVERIFY2(text.endsWith("\nlost line\nnext line\n"), text.constData());
    // Only one notice appears, although both lines failed.
    QCOMPARE(text.count("Cannot write"), 1);
}

// Three workers log through the installed handler while the main thread alternates fileName
// between a good file and one in a missing directory, then calls reloadSettings itself. The open
// failure produces a Qt warning that re-enters the logger during the reload; the test passes only
// if that neither blocks nor corrupts lines.
void FileLoggerTest::openFailureWhileLoggingDoesNotDeadlock()
{
    StderrCapture capture;
    const LogConfig config(path(QStringLiteral("config.ini")), {QStringLiteral("fileName=good.log"),
                                                                QStringLiteral("msgFormat={msg}")});
    FileLogger logger(config.group(), 0);
    logger.installAsMessageHandler();

    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < 3; ++t) {
        workers.emplace_back(QThread::create([&stop, t] {
            for (int i = 0; !stop; ++i)
                qInfo("worker %d line %d", t, i);
        }));
        workers.back()->start();
    }
    // Every failing open warns while the reload holds the logging lock and
    // while the workers compete for it.
    for (int round = 0; round < 40; ++round) {
        // Odd rounds point at good.log and even rounds at a directory that does not exist. The
        // value is set on the same QSettings object, so the INI file on disk is left unchanged.
        config.group()->setValue(QStringLiteral("fileName"),
                                 round % 2 ? QStringLiteral("good.log")
                                           : QStringLiteral("no/such/dir.log"));
        logger.reloadSettings();
    }
    // The atomic flag stops the workers after the last reload, and the long wait turns a deadlock
    // into a failure instead of a hang.
    stop = true;
    for (const auto& worker : workers)
        QVERIFY(worker->wait(60000));

    QVERIFY(capture.text().contains("Cannot open log file "
                                    + path(QStringLiteral("no/such/dir.log")).toLocal8Bit()));
    // Every complete line in good.log must be one whole worker message; the last element of split
    // is whatever follows the final line feed and is skipped.
    const QList<QByteArray> lines = readFile(path(QStringLiteral("good.log"))).split('\n');
    QVERIFY(lines.size() > 1);
    const QRegularExpression whole(QStringLiteral("^worker \\d line \\d+$"));
    for (int i = 0; i < lines.size() - 1; ++i)
        QVERIFY2(whole.match(QString::fromUtf8(lines.at(i))).hasMatch(), lines.at(i).constData());
}

// The rotating row uses a 20000-byte limit, which the 4000 lines exceed, so backups form while the
// threads are still logging.
void FileLoggerTest::manyThreads_data()
{
    QTest::addColumn<int>("maxSize");
    QTest::newRow("one file") << 0;
    QTest::newRow("rotating") << 20000;
}

// Eight threads each log 500 messages, alternating info and warning, and tag them with a
// per-thread currentUser variable. Every line, across app.log and any backups, must appear exactly
// once, intact and carrying its own thread's user.
void FileLoggerTest::manyThreads()
{
    QFETCH(int, maxSize);
    const int threadCount = 8;
    const int perThread = 500;

    StderrCapture capture;
    const LogConfig config(path(QStringLiteral("config.ini")),
                           {QStringLiteral("fileName=app.log"),
                            QStringLiteral("msgFormat={currentUser}|{msg}"),
                            QStringLiteral("maxSize=%1").arg(maxSize)});
    FileLogger logger(config.group(), 0);
    logger.installAsMessageHandler();

    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back(QThread::create([&logger, t] {
            // The variable is set for the calling thread only, so each worker tags just its own
            // lines.
            Logger::set(QStringLiteral("currentUser"), QStringLiteral("user%1").arg(t));
            for (int i = 0; i < perThread; ++i) {
                if (i % 2)
                    qInfo("%d-%d", t, i);
                else
                    qWarning("%d-%d", t, i);
            }
            // Drops this worker's buffered messages and variables before the thread ends.
            logger.clear(true, true);
        }));
        threads.back()->start();
    }
    for (const auto& thread : threads) {
        // The rotation runs on this thread's timer while the workers log.
        QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 120000);
    }

    // Concatenates app.log and every backup; order does not matter because lines are checked as a
    // set.
    const auto allLines = [this] {
        QByteArray all;
        const QStringList names =
            QDir(dir->path()).entryList({QStringLiteral("app.log*")}, QDir::Files);
        for (const QString& name : names)
            all += readFile(path(name));
        return all;
    };
    // Polled because warning lines may still be waiting for the timer flush.
    QTRY_COMPARE_WITH_TIMEOUT(allLines().count('\n'), threadCount * perThread, waitLimit);

    const QRegularExpression shape(QStringLiteral("^user(\\d+)\\|(\\d+)-(\\d+)$"));
    QSet<QString> seen;
    const QList<QByteArray> lines = allLines().split('\n');
    for (int i = 0; i < lines.size() - 1; ++i) {
        const QString line = QString::fromUtf8(lines.at(i));
        const QRegularExpressionMatch match = shape.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        // The thread number in the user tag must equal the one in the message text, so variables
        // never cross threads.
        QCOMPARE(match.captured(1), match.captured(2));
        seen.insert(match.captured(2) + QLatin1Char('-') + match.captured(3));
    }
    // 4000 distinct "t-i" keys from 4000 lines show that no line was lost or duplicated.
    QCOMPARE(seen.size(), threadCount * perThread);
    // Nothing fell back to the error stream.
    QCOMPARE(capture.text(), "Logging to " + path(QStringLiteral("app.log")).toLocal8Bit() + '\n');
}

// Starts this same binary with --fatal-child so that qFatal aborts a separate process. The child
// runs in the temporary directory, and the parent checks that it crashed and that both the info
// line and the fatal line reached app.log first.
void FileLoggerTest::fatalIsLoggedThenAborts()
{
    const LogConfig config(
        path(QStringLiteral("config.ini")),
        {QStringLiteral("fileName=app.log"), QStringLiteral("msgFormat={type}|{msg}")});
    QProcess child;
    child.setWorkingDirectory(dir->path());
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--fatal-child"), path(QStringLiteral("config.ini"))});
    QVERIFY(child.waitForStarted(60000));
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(readFile(path(QStringLiteral("app.log"))),
             QByteArray("INFO    |child started\nFATAL   |fatal ending\n"));
}

int main(int argc, char** argv)
{
    // Exactly "--fatal-child <config path>" selects child mode; any other arguments run the tests
    // with the usual QTest options.
    if (argc == 3 && qstrcmp(argv[1], "--fatal-child") == 0)
        return runFatalChild(argc, argv);
    QCoreApplication app(argc, argv);
    FileLoggerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filelogger.moc"
