/*
 * Tests Logger and LogRecord without files. LogRecord::format is checked against fixed records,
 * while level filtering, the message buffer, per-thread variables and message-handler installation
 * are checked through RecordingLogger, which collects formatted lines in memory. init and cleanup
 * save and restore the Qt message handler, and cleanup also clears the calling thread's variables,
 * because values set with Logger::set outlive any single logger. Tests that need to see standard
 * error use StderrCapture.
 */
#include "logger.h"
#include "logrecord.h"
#include "recordinglogger.h"
#include "stderrcapture.h"

#include <QRegularExpression>
#include <QScopedPointer>
#include <QThread>
#include <QtTest>

using tarnvik::Logger;
using tarnvik::LogRecord;

namespace {

// Logs one more message from inside write(), as a failing output would.
class NestingLogger : public RecordingLogger
{
public:
    NestingLogger()
        : RecordingLogger(QStringLiteral("{msg}"), QtDebugMsg, 0)
    {
    }

protected:
    // qWarning here re-enters the installed handler while the logger is still writing.
    // messageFromInsideWriteGoesToStderr expects that nested message on standard error, not among
    // the recorded lines.
    void write(const LogRecord& record) override
    {
        RecordingLogger::write(record);
        qWarning("nested message from write");
    }
};

// Builds readable data-row names; numbers outside the five message types, such as 6 or 7, become
// "type6" or "type7".
QString typeLabel(int type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("debug");
    case QtInfoMsg:
        return QStringLiteral("info");
    case QtWarningMsg:
        return QStringLiteral("warning");
    case QtCriticalMsg:
        return QStringLiteral("critical");
    case QtFatalMsg:
        return QStringLiteral("fatal");
    }
    return QStringLiteral("type%1").arg(type);
}

} // namespace

class LoggerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void format_data();
    void format();
    void threadPlaceholder();

    void levels_data();
    void levels();

    void bufferWritesLastMessagesBeforeTheTrigger();
    void bufferKeepsCreationContext();
    void clearDiscardsBuffer();
    void variablesAndClear();
    void variablesArePerThread();

    void handlerRoutesMessagesToLogger();
    void destroyingLoggerRemovesHandler();
    void messageFromInsideWriteGoesToStderr();
    void baseLoggerWritesToStderr();

private:
    QtMessageHandler previousHandler = nullptr;
};

void LoggerTest::init()
{
    // Qt has no getter, so the handler is read by swapping in null and restored at once.
    previousHandler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(previousHandler);
}

void LoggerTest::cleanup()
{
    // Variables are process-wide per thread; no test may leak into the next.
    RecordingLogger(QStringLiteral("{msg}"), QtDebugMsg, 0).clear(true, true);
    qInstallMessageHandler(previousHandler);
}

// Each row formats one fixed record, whose timestamp, file, line and function are set in format(),
// and expects the exact line including its trailing line feed. {type} names are padded to eight
// characters, and any other unknown placeholder becomes the thread's variable of that name or
// nothing. Control and line-separator characters coming from the message or from variables are
// escaped, so they cannot end the line.
void LoggerTest::format_data()
{
    QTest::addColumn<QString>("msgFormat");
    QTest::addColumn<QString>("timestampFormat");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("expected");

    const QString dotted = QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz");
    const QStringList none;
    const QStringList alice{QStringLiteral("currentUser=alice")};

    QTest::newRow("default format") << "{timestamp} {type} {msg}" << dotted << int(QtWarningMsg)
                                    << "text" << none << "24.12.2024 10:00:00.123 WARNING  text\n";
    QTest::newRow("other timestamp format") << "{timestamp}"
                                            << "yyyy-MM-dd hh:mm:ss.zzz" << int(QtInfoMsg) << "x"
                                            << none << "2024-12-24 10:00:00.123\n";
    QTest::newRow("debug name") << "[{type}]" << dotted << int(QtDebugMsg) << "x" << none
                                << "[DEBUG   ]\n";
    QTest::newRow("info name") << "[{type}]" << dotted << int(QtInfoMsg) << "x" << none
                               << "[INFO    ]\n";
    QTest::newRow("critical name")
        << "[{type}]" << dotted << int(QtCriticalMsg) << "x" << none << "[CRITICAL]\n";
    QTest::newRow("fatal name") << "[{type}]" << dotted << int(QtFatalMsg) << "x" << none
                                << "[FATAL   ]\n";
    // 7 is the largest number a QtMsgType can hold (its values need three
    // bits); anything beyond would not be a message type at all.
    QTest::newRow("unknown type keeps placeholder")
        << "[{type}] {typeNr}" << dotted << 7 << "x" << none << "[{type}] 7\n";
    QTest::newRow("type number") << "{typeNr}" << dotted << int(QtInfoMsg) << "x" << none << "4\n";
    QTest::newRow("source location") << "{file}:{line} {function}" << dotted << int(QtDebugMsg)
                                     << "x" << none << "main.cpp:42 run\n";
    QTest::newRow("every occurrence")
        << "{msg}/{msg} {line}{line}" << dotted << int(QtDebugMsg) << "a" << none << "a/a 4242\n";
    QTest::newRow("placeholder inside message")
        << "{msg}" << dotted << int(QtDebugMsg) << "at {line}" << none << "at 42\n";
    QTest::newRow("variable") << "{currentUser} {msg}" << dotted << int(QtDebugMsg) << "hello"
                              << alice << "alice hello\n";
    // A variable of the format that the thread has not set is empty, not
    // the placeholder itself.
    QTest::newRow("unset variable")
        << "{nobody}|{msg}" << dotted << int(QtDebugMsg) << "hello" << alice << "|hello\n";
    QTest::newRow("no variables") << "{currentUser}|{msg}" << dotted << int(QtDebugMsg) << "hello"
                                  << none << "|hello\n";
    QTest::newRow("no variables, known placeholders")
        << "[{type}] {line} {currentUser}" << dotted << int(QtDebugMsg) << "x" << none
        << "[DEBUG   ] 42 \n";
    // One message is one line: control characters cannot start another.
    QTest::newRow("line breaks in a message")
        << "{type}|{msg}" << dotted << int(QtWarningMsg) << "a\r\nWARNING |forged\nb" << none
        << "WARNING |a\\r\\nWARNING |forged\\nb\n";
    QTest::newRow("other control characters")
        << "{msg}" << dotted << int(QtDebugMsg) << QString("t\tesc\x1b[0mdel\x7f") + QChar(0x85)
        << none << "t\\tesc\\x1b[0mdel\\x7f\\u0085\n";
    // The Unicode line and paragraph separators and the U+202E direction override are escaped in
    // lower-case hex as well.
    QTest::newRow("unicode line breaks and invisible characters")
        << "{msg}" << dotted << int(QtDebugMsg)
        << QString("a") + QChar(0x2028) + "b" + QChar(0x2029) + "c" + QChar(0x202E) + "d" << none
        << "a\\u2028b\\u2029c\\u202ed\n";
    QTest::newRow("line break in a variable")
        << "{currentUser}|{msg}" << dotted << int(QtDebugMsg) << "x"
        << QStringList{QStringLiteral("currentUser=eve\nCRITICAL")} << "eve\\nCRITICAL|x\n";
    // Only substituted text is escaped; the literal tab in the format itself is kept.
    QTest::newRow("text outside the message as written")
        << "{msg}\t{type}" << dotted << int(QtInfoMsg) << "x" << none << "x\tINFO    \n";
}

void LoggerTest::format()
{
    QFETCH(QString, msgFormat);
    QFETCH(QString, timestampFormat);
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(QStringList, variables);
    QFETCH(QString, expected);

    // Variables arrive as "name=value"; section splits at the first "=" only, so a value may
    // itself contain "=".
    LogRecord record;
    for (const QString& pair : variables)
        record.variables.insert(pair.section(QLatin1Char('='), 0, 0),
                                pair.section(QLatin1Char('='), 1));
    record.timestamp = QDateTime(QDate(2024, 12, 24), QTime(10, 0, 0, 123));
    record.type = QtMsgType(type);
    record.threadId = QThread::currentThreadId();
    record.message = message;
    record.file = QStringLiteral("main.cpp");
    record.function = QStringLiteral("run");
    record.line = 42;

    QCOMPARE(record.format(msgFormat, timestampFormat), expected);
}

// {thread} is written as 0x followed by at least eight lower-case hex digits. A default LogRecord
// must carry the id of the thread that created it, which is compared with the current one here.
void LoggerTest::threadPlaceholder()
{
    LogRecord record;
    const QString text = record.format(QStringLiteral("{thread}"), QString());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^0x([0-9a-f]{8,})\n$")).match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    QCOMPARE(match.captured(1).toULongLong(nullptr, 16),
             quint64(reinterpret_cast<quintptr>(QThread::currentThreadId())));
}

// Builds the full grid of six message types against six minimum levels. The ranking is debug <
// info < warning < critical < fatal, unlike QtMsgType's numbers, so info (4) sits below warning
// (1). A minLevel of 7 filters like fatal, and a message of type 6 is written at every level.
void LoggerTest::levels_data()
{
    QTest::addColumn<int>("minLevel");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("written");

    // For each message type: the minLevel values at which it is written.
    const QList<QPair<int, QList<int>>> table{
        {QtDebugMsg, {QtDebugMsg}},
        {QtInfoMsg, {QtDebugMsg, QtInfoMsg}},
        {QtWarningMsg, {QtDebugMsg, QtInfoMsg, QtWarningMsg}},
        {QtCriticalMsg, {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg}},
        {QtFatalMsg, {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg, QtFatalMsg, 7}},
        {6, {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg, QtFatalMsg, 7}},
    };
    const QList<int> minLevels{QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg, QtFatalMsg, 7};
    for (const auto& entry : table) {
        for (int minLevel : minLevels) {
            const QString name =
                QStringLiteral("%1 at min %2").arg(typeLabel(entry.first), typeLabel(minLevel));
            QTest::newRow(qPrintable(name))
                << minLevel << entry.first << entry.second.contains(minLevel);
        }
    }
}

void LoggerTest::levels()
{
    QFETCH(int, minLevel);
    QFETCH(int, type);
    QFETCH(bool, written);

    // {typeNr} shows the raw number, so a written type-6 message reads "6 probe".
    RecordingLogger logger(QStringLiteral("{typeNr} {msg}"), QtMsgType(minLevel), 0);
    logger.log(QtMsgType(type), QStringLiteral("probe"));
    const QStringList expected =
        written ? QStringList{QStringLiteral("%1 probe").arg(type)} : QStringList();
    QCOMPARE(logger.lines, expected);
}

// With a warning minimum and a buffer size of 3, filtered messages are held and written when a
// warning arrives, and the size counts the trigger itself. Of five debug messages, therefore, only
// debug 4 and debug 5 appear before the warning.
void LoggerTest::bufferWritesLastMessagesBeforeTheTrigger()
{
    RecordingLogger logger(QStringLiteral("{type} {msg}"), QtWarningMsg, 3);
    for (int i = 1; i <= 5; ++i)
        logger.log(QtDebugMsg, QStringLiteral("debug %1").arg(i));
    QVERIFY(logger.lines.isEmpty());

    logger.log(QtWarningMsg, QStringLiteral("warning"));
    const QStringList expected{QStringLiteral("DEBUG    debug 4"),
                               QStringLiteral("DEBUG    debug 5"),
                               QStringLiteral("WARNING  warning")};
    QCOMPARE(logger.lines, expected);

    // The buffer was emptied by writing it.
    logger.lines.clear();
    logger.log(QtCriticalMsg, QStringLiteral("again"));
    QCOMPARE(logger.lines, QStringList{QStringLiteral("CRITICAL again")});
}

// Held messages keep the variables and timestamp from when they were logged, not from when the
// trigger writes them. The poll waits until the clock has moved on, so the hh:mm:ss.zzz stamps
// must differ.
void LoggerTest::bufferKeepsCreationContext()
{
    RecordingLogger logger(QStringLiteral("{currentUser} {timestamp} {msg}"), QtWarningMsg, 3);
    Logger::set(QStringLiteral("currentUser"), QStringLiteral("alice"));
    logger.log(QtDebugMsg, QStringLiteral("early"));
    const QTime created = QTime::currentTime();
    QTRY_VERIFY(QTime::currentTime().msecsTo(created) != 0);
    Logger::set(QStringLiteral("currentUser"), QStringLiteral("bob"));
    logger.log(QtWarningMsg, QStringLiteral("late"));

    QCOMPARE(logger.lines.size(), 2);
    const QStringList early = logger.lines.at(0).split(QLatin1Char(' '));
    const QStringList late = logger.lines.at(1).split(QLatin1Char(' '));
    QCOMPARE(early.at(0), QStringLiteral("alice"));
    QCOMPARE(early.at(2), QStringLiteral("early"));
    QCOMPARE(late.at(0), QStringLiteral("bob"));
    QCOMPARE(late.at(2), QStringLiteral("late"));
    QVERIFY(early.at(1) != late.at(1));
}

// clear(true, false) drops the held debug and info lines but keeps currentUser, so only the
// warning appears, still tagged "alice".
void LoggerTest::clearDiscardsBuffer()
{
    RecordingLogger logger(QStringLiteral("{currentUser} {msg}"), QtWarningMsg, 3);
    Logger::set(QStringLiteral("currentUser"), QStringLiteral("alice"));
    logger.log(QtDebugMsg, QStringLiteral("held 1"));
    logger.log(QtInfoMsg, QStringLiteral("held 2"));
    logger.clear(true, false);
    logger.log(QtWarningMsg, QStringLiteral("written"));
    QCOMPARE(logger.lines, QStringList{QStringLiteral("alice written")});
}

// clear(false, false) keeps the variable, and clear(true, true) removes it, so the third line
// starts with an empty user.
void LoggerTest::variablesAndClear()
{
    RecordingLogger logger(QStringLiteral("{currentUser} {msg}"), QtDebugMsg, 0);
    Logger::set(QStringLiteral("currentUser"), QStringLiteral("alice"));
    logger.log(QtInfoMsg, QStringLiteral("first"));
    logger.clear(false, false);
    logger.log(QtInfoMsg, QStringLiteral("second"));
    logger.clear(true, true);
    logger.log(QtInfoMsg, QStringLiteral("third"));

    const QStringList expected{QStringLiteral("alice first"), QStringLiteral("alice second"),
                               QStringLiteral(" third")};
    QCOMPARE(logger.lines, expected);
}

// A new thread starts with no variables although the main thread set one, and its own set does not
// change the main thread's value.
void LoggerTest::variablesArePerThread()
{
    RecordingLogger logger(QStringLiteral("{currentUser} {msg}"), QtDebugMsg, 0);
    Logger::set(QStringLiteral("currentUser"), QStringLiteral("alice"));

    QScopedPointer<QThread> thread(QThread::create([&logger] {
        logger.log(QtInfoMsg, QStringLiteral("unset in worker"));
        Logger::set(QStringLiteral("currentUser"), QStringLiteral("bob"));
        logger.log(QtInfoMsg, QStringLiteral("worker"));
    }));
    thread->start();
    QVERIFY(thread->wait(60000));
    logger.log(QtInfoMsg, QStringLiteral("main"));

    const QStringList expected{QStringLiteral(" unset in worker"), QStringLiteral("bob worker"),
                               QStringLiteral("alice main")};
    QCOMPARE(logger.lines, expected);
}

// qDebug is below the info minimum and is dropped; the kept messages arrive already formatted from
// their printf-style arguments.
void LoggerTest::handlerRoutesMessagesToLogger()
{
    RecordingLogger logger(QStringLiteral("{type}|{msg}"), QtInfoMsg, 0);
    logger.installAsMessageHandler();
    qDebug("dropped %d", 1);
    qInfo("kept %d", 2);
    qWarning("kept %d", 3);
    qCritical("kept %d", 4);

    const QStringList expected{QStringLiteral("INFO    |kept 2"), QStringLiteral("WARNING |kept 3"),
                               QStringLiteral("CRITICAL|kept 4")};
    QCOMPARE(logger.lines, expected);
}

// The logger lives in a block so its destructor runs before the second qWarning; the message
// logged while it was installed must not also reach standard error.
void LoggerTest::destroyingLoggerRemovesHandler()
{
    StderrCapture capture;
    {
        RecordingLogger logger(QStringLiteral("{msg}"), QtDebugMsg, 0);
        logger.installAsMessageHandler();
        qWarning("while installed");
        QCOMPARE(logger.lines, QStringList{QStringLiteral("while installed")});
    }
    // The default handling is back: the message reaches standard error.
    qWarning("after destruction");
    const QByteArray text = capture.text();
    QVERIFY2(text.contains("after destruction"), text.constData());
    QVERIFY(!text.contains("while installed"));
}

void LoggerTest::messageFromInsideWriteGoesToStderr()
{
    StderrCapture capture;
    NestingLogger logger;
    logger.installAsMessageHandler();
    qInfo("outer message");
    QCOMPARE(logger.lines, QStringList{QStringLiteral("outer message")});
    // Standard error holds only the nested message as plain text with a line feed, with no logger
    // formatting added.
    QCOMPARE(capture.text(), QByteArray("nested message from write\n"));
}

// The base Logger writes its formatted lines to standard error. A variable set after construction
// still appears, and the info message falls below the warning minimum.
void LoggerTest::baseLoggerWritesToStderr()
{
    StderrCapture capture;
    Logger logger(QStringLiteral("{type}|{msg}|{currentUser}"), QStringLiteral("hh"), QtWarningMsg,
                  0);
    Logger::set(QStringLiteral("currentUser"), QStringLiteral("carol"));
    logger.log(QtInfoMsg, QStringLiteral("below level"));
    logger.log(QtCriticalMsg, QStringLiteral("to stderr"));
    QCOMPARE(capture.text(), QByteArray("CRITICAL|to stderr|carol\n"));
}

QTEST_GUILESS_MAIN(LoggerTest)
#include "tst_logger.moc"
