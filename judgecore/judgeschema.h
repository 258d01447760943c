#ifndef JUDGECORE_JUDGESCHEMA_H
#define JUDGECORE_JUDGESCHEMA_H

#include <QString>
#include <QStringList>

class QSqlDatabase;
class QSqlQuery;

// The tables of the judge database, shared by the web server (which reads
// everything and inserts users and submissions), the judge (which writes
// verdicts) and the organiser's tool (which creates the database and keeps
// problems, the match list and accounts).
//
// Units as the pages show them: problem.timelimit in milliseconds,
// problem.memorylimit in MB; solution.time in milliseconds,
// solution.memory in bytes, solution.score 0 … 100.
namespace JudgeSchema {

// Column positions of table "problem": the pages read it with "select *".
enum ProblemColumn : int {
    ProblemId = 0,
    ProblemTitle,
    ProblemDesc,
    ProblemInput,
    ProblemOutput,
    ProblemSampleInput,
    ProblemSampleOutput,
    ProblemTips,
    ProblemMemoryLimit,
    ProblemTimeLimit,
    ProblemAccepted,
    ProblemSubmitted,
    ProblemData, // the test data archive (testdataarchive.h)
};

// The four shared tables, in their fixed column order.
QStringList tableStatements();

// Tables of the judge's own (compiler messages, worker heartbeats) and
// those of webTableStatements: created when missing, never altering the
// shared ones.
QStringList judgeTableStatements();

// The tables every program creates when missing (part of
// judgeTableStatements as well): the organiser's announcements, the
// record of every match started, the submissions sent back to the
// judge (which wait behind fresh ones), every sample of a problem, the
// changes made to problems, the judge's results per test and the statements
// given as PDF.
QStringList webTableStatements();

// Indexes the pages' and the judge's statements rely on; all "if not exists".
QStringList indexStatements();

// Creates every table and index in one transaction and switches the file to
// write-ahead logging, so the pages read while the judge writes. For a new,
// empty database; false with the database's message on failure.
bool create(QSqlDatabase& database, QString* error);

// Adds whatever judge tables and indexes are missing; safe on every start.
bool ensureJudgeTables(QSqlDatabase& database, QString* error);

// What the web server and the organiser's tool add to an older database
// when they start: the tables of judgeTableStatements and the account
// columns of table "users" ("disabled": 1 refuses logins and submissions;
// "stamp": grows with every change that must end the account's open
// sessions: a new password, disabling). Runs on the connection of the
// given query, in one transaction; safe on every start.
bool ensureWebTables(QSqlQuery& query, QString* error);

// Adds the account columns of table "users" (see ensureWebTables) where
// they are missing; a file without that table is left alone.
bool addAccountColumns(QSqlQuery& query, QString* error);

// A new value for "users.stamp": random, positive and below 2^53, so an
// account removed and made again under its name never takes up the stamp
// an old session of the first one holds.
qint64 freshAccountStamp();

} // namespace JudgeSchema

#endif // JUDGECORE_JUDGESCHEMA_H
