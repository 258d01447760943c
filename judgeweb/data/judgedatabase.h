#ifndef DATA_JUDGEDATABASE_H
#define DATA_JUDGEDATABASE_H

#include "clock.h"
#include "databaseoptions.h"
#include "matchrecord.h"
#include "problemrecord.h"
#include "standings.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <memory>

namespace Tolm_Database {
class ConnectionPool;
class QueryHandle;
} // namespace Tolm_Database
class DatabaseChanges;

// The rows that loadStatusRows, loadStandingRows and loadSubmission hand
// out are flat lists of ColumnCount values per row, in the order of their
// statement's select list. These name the positions.
namespace StatusRow {
enum Column : int {
    Id,
    ProblemTitle,
    Language,
    User,
    Result,
    SubmitTime,
    ProblemId,
    Score,
    Time,   // milliseconds
    Memory, // bytes
    ColumnCount
};
} // namespace StatusRow

// One row per user and problem with a final result.
namespace StandingRow {
enum Column : int {
    SubmitTime, // of the row the database picks for the group
    Result,     // likewise
    BestScore,
    User,
    ProblemId,
    SubmissionCount,
    ColumnCount
};
} // namespace StandingRow

// The one submission the program view shows.
namespace ProgramRow {
enum Column : int { Code, Result, Score, Language, User, ProblemTitle, ColumnCount };
} // namespace ProgramRow

// One submission with what its owner may read of it (the program view).
struct SubmissionDetail
{
    int id = 0;
    QByteArray code;
    QByteArray user;
    int problem = 0;
    QByteArray problemTitle;
    int language = 0;
    int result = 0;
    QByteArray score;
    QByteArray submitTime; // "yyyy-MM-dd hh:mm:ss", local time
    QByteArray message;    // the judge's message (compiler output), may be empty
};

// One judged test of a submission (table judge_test_results).
struct TestResultRow
{
    QByteArray name;
    bool sample = false;
    int result = 0;
    int timeMs = 0;     // CPU time
    qint64 memory = 0;  // bytes
    QByteArray message; // what the checker said
};

// The state of one submission as the status list updates it.
struct SubmissionState
{
    int id = 0;
    QByteArray user;
    int result = 0;
    QByteArray score;
    QByteArray time;
    QByteArray memory;
    QByteArray submitTime;
    int queuePosition = 0; // 1 = judged next; 0 when not waiting
};

// The submissions of one match in the status list: to its problems,
// made from `from` up to before `before` ("yyyy-MM-dd hh:mm:ss" local
// time as stored; empty: no bound). An empty window selects everything.
struct StatusWindow
{
    bool active = false;
    QList<int> problems;
    QString from;
    QString before;

    bool operator==(const StatusWindow& other) const
    {
        return active == other.active && problems == other.problems && from == other.from
               && before == other.before;
    }
};

// One announcement of the organiser.
struct Announcement
{
    int id = 0;
    QString posted; // UTC, ISO 8601
    QString message;
};

// Every statement the web server runs against the judge database shared
// with the judging program. Each operation holds one pooled handle for its
// duration; failures come back as false, 0, an empty text or nothing
// appended, exactly as if nothing had matched.
class JudgeDatabase
{
public:
    static JudgeDatabase& instance();

    // Separate objects are for tests; idleCloseMs is how long a thread's
    // connection may stay unused before it is closed.
    explicit JudgeDatabase(int idleCloseMs = 60000);
    ~JudgeDatabase();
    JudgeDatabase(const JudgeDatabase&) = delete;
    JudgeDatabase& operator=(const JudgeDatabase&) = delete;

    // Opens the pool on the database file with the options of config.ini
    // (the built-in defaults when none are given).
    bool initialize(const QString& databaseFile,
                    const DatabaseOptions& options = DatabaseOptions());
    const DatabaseOptions& options() const { return m_options; }

    // A number that grows whenever the database changed since the previous
    // call (a commit by anyone, the judging program included) or the
    // database was initialized anew; equal numbers mean the same data.
    // Cheap, from any thread; SharedResults ask it.
    quint64 changeVersion();

    // Where the shared results read "now" to age what they serve: the
    // system clock unless a test gives one of its own (set it before
    // requests are served).
    void setClock(const tarnvik::Clock& clock);
    qint64 now() const { return m_clock(); }

    // Stores the account with its password's salted hash (PasswordHash).
    bool registerUser(const QByteArray& user, const QByteArray& password, const QString& address);
    // Every account's name (for the look-alike rule of registration);
    // false when the database did not answer.
    bool loadUserNames(QStringList* names);
    // Whether the password is the user's and the account may log in. An
    // account still holding an old MD5 digest gets the salted hash in its
    // place at this login.
    bool checkLogin(const QByteArray& user, const QByteArray& password);
    // The same, telling a disabled account apart, with the account's stamp
    // ("users.stamp") for the session to keep: judgectl raises it to end
    // every session logged in before (a new password, disabling).
    struct Login
    {
        enum Outcome { Accepted, Mismatch, Disabled } outcome = Mismatch;
        qint64 stamp = 0;
    };
    Login checkAccountLogin(const QByteArray& user, const QByteArray& password);
    // What may end a session of the account: one query by the unique name.
    struct AccountState
    {
        bool known = false; // false: the database did not answer
        bool exists = false;
        bool disabled = false;
        qint64 stamp = 0;
        // Whether a session logged in with this stamp may go on.
        bool admits(qint64 sessionStamp) const
        {
            return exists && !disabled && stamp == sessionStamp;
        }
    };
    AccountState accountState(const QByteArray& user);
    bool problemExists(int number);
    bool loadProblem(int number, ProblemRecord& record);
    // The number of the latest change the organiser's tool made to any
    // problem (table problem_changes; 0 before any); false when the
    // database cannot say.
    bool latestProblemChange(qint64* number);
    // The problem's statement given as PDF; false when it has none.
    bool loadProblemPdf(int number, QByteArray* content);
    bool hasSubmissionSince(const QByteArray& user, int offsetSeconds);
    int countSubmissions(const QByteArray& userFilter, const QByteArray& problemFilter,
                         const QByteArray& resultFilter,
                         const StatusWindow& window = StatusWindow());
    bool insertSubmission(const QByteArray& code, const QByteArray& user, int problem, int language,
                          const QString& address);
    // As above; newId receives the number of the stored submission (0 when
    // nothing was stored).
    bool insertSubmission(const QByteArray& code, const QByteArray& user, int problem, int language,
                          const QString& address, int* newId);
    // A logged-in session's submission: stored only while the account
    // exists, is not disabled and still has the stamp the session logged
    // in with, checked in the same statement that stores it, so no
    // submission slips in after judgectl ended the session.
    enum class SessionSubmission { Stored, AccountEnded, Failed };
    SessionSubmission insertSessionSubmission(const QByteArray& code, const QByteArray& user,
                                              qint64 sessionStamp, int problem, int language,
                                              const QString& address, int* newId);
    QString loadMatchProblems(QList<ProblemRecord>& list);
    void loadStatusRows(int pageSize, int pageNumber, QList<QByteArray>& list,
                        const QByteArray& userFilter, const QByteArray& problemFilter,
                        const QByteArray& resultFilter,
                        const StatusWindow& window = StatusWindow());
    void loadStandingRows(QList<QByteArray>& list);
    void loadSubmission(int number, QList<QByteArray>& list);
    // The submission with its judge message; false when it does not exist.
    bool loadSubmissionDetail(int number, SubmissionDetail& detail);
    // The submission's judged tests in judging order; empty when it has
    // none (or the database has no such table yet).
    QList<TestResultRow> loadTestResults(int number);
    // The states of the listed submissions (at most 100 are looked up),
    // with the queue position of each waiting one.
    QList<SubmissionState> loadSubmissionStates(const QList<int>& numbers);
    // The newest heartbeat of any judge worker (UTC, ISO 8601), empty when
    // no judge has ever run; and how many submissions wait (result 0).
    QString judgeLastSeen();
    int waitingCount();
    // The organiser's announcements, newest first; and a new one.
    QList<Announcement> loadAnnouncements(int limit);
    bool insertAnnouncement(const QString& message, const QString& postedUtc);
    // Adds what an older judge database lacks (the tables of every program
    // and the account columns; JudgeSchema::ensureWebTables).
    bool ensureWebTables();
    // Sends one judged submission back to the judge (Rejudge::run): true
    // when it was sent; false when it waits or is being judged already,
    // does not exist, or the database refused.
    bool rejudge(int number);
    // The problems the match offers (MatchOrder::problems): the named
    // problems in its order, each once; empty without a match list.
    QList<int> loadMatchOrder();

    // The titles of these problems (none for a number without a problem).
    QHash<int, QByteArray> loadProblemTitles(const QList<int>& ids);

    // The records of the matches (MatchRecords). Loading one that does not
    // exist gives a record that does not exist; false: the database failed.
    bool loadLatestMatch(MatchRecord* record);
    bool loadMatch(qint64 id, MatchRecord* record);
    QList<MatchRecord> loadMatches();
    bool startMatch(MatchRecord* record, qint64 nowMs);
    bool endMatch(qint64 id, qint64 nowMs);
    bool liftMatchFreeze(qint64 id);
    bool insertMatch(MatchRecord* record);
    // The submissions the standings under these rules are computed from
    // (StandingsSource::load).
    bool loadStandingsSubmissions(const Standings::Rules& rules,
                                  QVector<Standings::Submission>* rows);

private:
    static void releaseInstancePool();
    Tolm_Database::QueryHandle acquire();
    void upgradePassword(const QByteArray& user, const QByteArray& password,
                         const QByteArray& oldForm);

    const int m_idleCloseMs;
    DatabaseOptions m_options;
    std::unique_ptr<Tolm_Database::ConnectionPool> m_pool;
    std::unique_ptr<DatabaseChanges> m_changes;
    quint64 m_generation = 0;
    tarnvik::Clock m_clock = tarnvik::systemClock();
};

#endif // DATA_JUDGEDATABASE_H
