#ifndef TESTS_DATA_JUDGEDBFIXTURE_H
#define TESTS_DATA_JUDGEDBFIXTURE_H

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// A judge database file in a temporary directory with the tables the
// judging program creates, reached through a connection of its own so
// the test can arrange rows and look at what the code under test stored.
class JudgeDbFixture
{
public:
    enum Schema { withTables, withoutTables };

    explicit JudgeDbFixture(Schema schema = withTables);
    ~JudgeDbFixture();
    JudgeDbFixture(const JudgeDbFixture&) = delete;
    JudgeDbFixture& operator=(const JudgeDbFixture&) = delete;

    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }
    QString directory() const { return m_dir.path(); }

    bool exec(const QString& sql);
    QVariant scalar(const QString& sql);
    QString lastError() const { return m_lastError; }

    bool addProblem(int id, const QString& title);
    bool addSubmission(int id, const QString& user, int problem, int result, int score,
                       const QString& submitime);
    bool setMatchOrder(const QString& orderText);

    QSqlDatabase database() const;

private:
    bool createTables();
    bool addAccountColumns();

    QTemporaryDir m_dir;
    QString m_path;
    QString m_connectionName;
    QString m_lastError;
    bool m_valid = false;
};

#endif // TESTS_DATA_JUDGEDBFIXTURE_H
