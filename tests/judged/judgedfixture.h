#ifndef TESTS_JUDGED_JUDGEDFIXTURE_H
#define TESTS_JUDGED_JUDGEDFIXTURE_H

#include "compilerinfo.h"
#include "testdataarchive.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>

// A judge as an organiser sets it up: a judge database made by
// JudgeSchema::create in a temporary directory, a judge settings store of
// its own (XDG_CONFIG_HOME) with the compilers C, C++ and Python 3, a cache
// directory (--cache), and the real judged program to run on it.
// Submissions go in with the web server's own insert statement; every
// change of a submission's result is logged by a trigger, so tests can
// count claims and final writes.
class JudgedFixture
{
public:
    // Language numbers of the standard settings.
    enum Language { C = 0, Cpp = 1, Python = 2, NotOffered = 3, UnknownType = 4 };

    JudgedFixture();
    ~JudgedFixture();
    JudgedFixture(const JudgedFixture&) = delete;
    JudgedFixture& operator=(const JudgedFixture&) = delete;

    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    QString directory() const { return m_dir.path(); }
    QString databasePath() const;
    QString cacheDir() const;

    // Settings store: standard compilers, match mode 2, one worker.
    void setMatchMode(int mode) { m_matchMode = mode; }
    void setWorkers(int workers) { m_workers = workers; }
    void setCompilers(const QList<CompilerInfo>& compilers, const QStringList& valid);
    bool writeSettings();
    static QList<CompilerInfo> standardCompilers();

    // Problems: limits in ms and MB; test data built by a writer or a raw blob.
    bool addProblem(int id, const TestDataWriter& data, int timeLimitMs = 1000,
                    int memoryLimitMB = 64);
    bool addProblemBlob(int id, const QByteArray& blob, int timeLimitMs = 1000,
                        int memoryLimitMB = 64);
    // A+B: three tests, the usual first problem of every judge.
    static TestDataWriter aPlusB();

    // As the submission page inserts it; the new id, or 0.
    qint64 submit(const QString& code, int problem, int language,
                  const QString& user = QStringLiteral("alice"));

    // judged with the fixture's environment; --no-sandbox is added when the
    // machine cannot isolate (sandboxArguments()).
    struct Run
    {
        bool finished = false;
        int exitCode = -1;
        QByteArray standardError;
    };
    Run runJudged(const QStringList& arguments, int timeoutMs = 180000);
    std::unique_ptr<QProcess> startJudged(const QStringList& arguments);
    QProcessEnvironment environment() const;
    static QStringList sandboxArguments();
    static bool sandboxed();
    static QString judgedPath();

    // What the judge wrote.
    struct Row
    {
        int result = -1;
        int score = -1;
        int timeMs = -1;
        qint64 memory = -1;
    };
    Row row(qint64 id);
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    bool exec(const QString& sql, const QVariantList& values = {});
    QString message(qint64 id);
    // Every result the submission was given, in order.
    QList<int> resultLog(qint64 id);
    int count(const QString& sql, const QVariantList& values = {});

    static bool waitFor(const std::function<bool()>& condition, int timeoutMs);

private:
    bool createDatabase();
    QStringList withCache(const QStringList& arguments) const;

    QTemporaryDir m_dir;
    QString m_connectionName;
    QSqlDatabase m_database;
    QList<CompilerInfo> m_compilers;
    QStringList m_offered;
    int m_matchMode = 2;
    int m_workers = 1;
    bool m_valid = false;
    QString m_error;
};

#endif // TESTS_JUDGED_JUDGEDFIXTURE_H
