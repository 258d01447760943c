/*
 * Moves problems between the database and ProblemRow or ProblemSummary: the problem row itself,
 * its samples in problem_samples and its PDF statement in problem_pdfs. load reads the row first,
 * then the samples, then the PDF. Summaries read only the length of the data blob, never the blob
 * itself. insert, update, change and remove each first record the problem in problem_changes and
 * then run their statements chained with &&, so the first failure stops the chain; steps that
 * already ran stay applied unless the caller rolls them back.
 */
#include "problemtable.h"

#include "judgedb.h"
#include "judgeschema.h"

#include <QDateTime>
#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

using namespace JudgeSchema;

namespace {

// The ten values in the order of the insert statement's placeholders after id and of the update
// statement's placeholders before id; both statements must stay in step with this list.
QVariantList contentValues(const ProblemRow& row)
{
    return {row.title,        row.description, row.input,       row.output,    row.sampleInput,
            row.sampleOutput, row.tips,        row.memoryLimit, row.timeLimit, row.data};
}

// Reads by column position from JudgeSchema, so it relies on "select *" returning the columns in
// the table's order. Samples and PDF are filled by load afterwards.
ProblemRow rowFrom(const QSqlQuery& query)
{
    ProblemRow row;
    row.id = query.value(ProblemId).toInt();
    row.title = query.value(ProblemTitle).toString();
    row.description = query.value(ProblemDesc).toString();
    row.input = query.value(ProblemInput).toString();
    row.output = query.value(ProblemOutput).toString();
    row.sampleInput = query.value(ProblemSampleInput).toString();
    row.sampleOutput = query.value(ProblemSampleOutput).toString();
    row.tips = query.value(ProblemTips).toString();
    row.memoryLimit = query.value(ProblemMemoryLimit).toInt();
    row.timeLimit = query.value(ProblemTimeLimit).toInt();
    row.accepted = query.value(ProblemAccepted).toInt();
    row.submitted = query.value(ProblemSubmitted).toInt();
    row.data = query.value(ProblemData).toByteArray();
    return row;
}

} // namespace

ProblemTable::ProblemTable(QSqlDatabase& db)
    : m_db(db)
{
}

bool ProblemTable::load(int id, ProblemRow* row, bool* found, QString* error)
{
    QSqlQuery query(m_db);
    if (!Sql::run(query, QStringLiteral("select * from problem where id=?"), {id}, error))
        return false;
    *found = query.next();
    // When no row matches, *row is left untouched.
    if (*found)
        *row = rowFrom(query);
    // Not found is still success. Otherwise the samples and then the PDF are loaded into the same
    // row.
    return !*found || (loadSamples(id, &row->samples, error) && loadPdf(row, error));
}

bool ProblemTable::loadPdf(ProblemRow* row, QString* error)
{
    QSqlQuery query(m_db);
    if (!Sql::run(query,
                  QStringLiteral("select content, language from problem_pdfs where problem=?"),
                  {row->id}, error))
        return false;
    // Cleared first so that a row reused from another problem does not keep that problem's PDF;
    // only the first matching row is read.
    row->pdf.clear();
    row->pdfLanguage.clear();
    if (query.next()) {
        row->pdf = query.value(0).toByteArray();
        row->pdfLanguage = query.value(1).toString();
    }
    return true;
}

bool ProblemTable::writePdf(const ProblemRow& row, QString* error)
{
    // Deleting first keeps at most one PDF row per problem, and an empty pdf just removes it.
    if (!Sql::run(m_db, QStringLiteral("delete from problem_pdfs where problem=?"), {row.id},
                  error))
        return false;
    if (row.pdf.isEmpty())
        return true;
    // The SHA-256 digest as 64 lowercase hex characters is stored beside the content.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(row.pdf, QCryptographicHash::Sha256).toHex());
    // A null language is written as an empty string so that the column gets text rather than NULL.
    return Sql::run(m_db,
                    QStringLiteral("insert into problem_pdfs (problem, language, digest, content)"
                                   " values (?, ?, ?, ?)"),
                    {row.id,
                     row.pdfLanguage.isNull() ? QString(QLatin1String("")) : row.pdfLanguage,
                     digest, row.pdf},
                    error);
}

bool ProblemTable::loadSamples(int id, QList<SampleRow>* samples, QString* error)
{
    QSqlQuery query(m_db);
    if (!Sql::run(query,
                  QStringLiteral("select input, output from problem_samples where problem=?"
                                 " order by position"),
                  {id}, error))
        return false;
    // Cleared before filling; the rows come back in ascending position.
    samples->clear();
    while (query.next())
        samples->append(SampleRow{query.value(0).toString(), query.value(1).toString()});
    return true;
}

bool ProblemTable::writeSamples(const ProblemRow& row, QString* error)
{
    if (!Sql::run(m_db, QStringLiteral("delete from problem_samples where problem=?"), {row.id},
                  error))
        return false;
    // Positions start at 1 in list order, so three samples get 1, 2 and 3, and loadSamples
    // restores that order.
    for (int i = 0; i < row.samples.size(); ++i) {
        if (!Sql::run(m_db,
                      QStringLiteral("insert into problem_samples (problem, position, input,"
                                     " output) values (?, ?, ?, ?)"),
                      {row.id, i + 1, row.samples.at(i).input, row.samples.at(i).output}, error))
            return false;
    }
    return true;
}

bool ProblemTable::exists(int id, bool* exists, QString* error)
{
    QSqlQuery query(m_db);
    if (!Sql::run(query, QStringLiteral("select count(*) from problem where id=?"), {id}, error))
        return false;
    *exists = query.next() && query.value(0).toInt() > 0;
    return true;
}

bool ProblemTable::largestId(int* id, QString* error)
{
    QSqlQuery query(m_db);
    // coalesce turns the NULL that max gives on an empty table into 0.
    if (!Sql::run(query, QStringLiteral("select coalesce(max(id), 0) from problem"), {}, error))
        return false;
    *id = query.next() ? query.value(0).toInt() : 0;
    return true;
}

bool ProblemTable::summary(int id, ProblemSummary* summary, bool* found, QString* error)
{
    QSqlQuery query(m_db);
    // The seventh column is the size of the test data in bytes, or 0 when data is NULL.
    if (!Sql::run(query,
                  QStringLiteral("select id, title, timelimit, memorylimit, accepted, submitted,"
                                 " coalesce(length(data), 0) from problem where id=?"),
                  {id}, error))
        return false;
    *found = query.next();
    if (*found)
        *summary = ProblemSummary{query.value(0).toInt(),     query.value(1).toString(),
                                  query.value(2).toInt(),     query.value(3).toInt(),
                                  query.value(4).toInt(),     query.value(5).toInt(),
                                  query.value(6).toLongLong()};
    return true;
}

bool ProblemTable::list(QList<ProblemSummary>* problems, QString* error)
{
    QSqlQuery query(m_db);
    if (!Sql::run(query,
                  QStringLiteral("select id, title, timelimit, memorylimit, accepted, submitted,"
                                 " coalesce(length(data), 0) from problem order by id"),
                  {}, error))
        return false;
    problems->clear();
    while (query.next()) {
        problems->append(ProblemSummary{query.value(0).toInt(), query.value(1).toString(),
                                        query.value(2).toInt(), query.value(3).toInt(),
                                        query.value(4).toInt(), query.value(5).toInt(),
                                        query.value(6).toLongLong()});
    }
    return true;
}

bool ProblemTable::submissionCount(int id, int* count, QString* error)
{
    QSqlQuery query(m_db);
    if (!Sql::run(query, QStringLiteral("select count(*) from solution where pid=?"), {id}, error))
        return false;
    *count = query.next() ? query.value(0).toInt() : 0;
    return true;
}

bool ProblemTable::noteChange(int id, QString* error)
{
    // The time is stored as UTC text in ISO format with milliseconds.
    return Sql::run(m_db,
                    QStringLiteral("insert into problem_changes (problem, changed) values (?, ?)"),
                    {id, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}, error);
}

// The counters start at 0 whatever row.accepted and row.submitted hold.
bool ProblemTable::insert(const ProblemRow& row, QString* error)
{
    // A page may remember that the number had no problem.
    return noteChange(row.id, error) && writeSamples(row, error) && writePdf(row, error)
           && Sql::run(m_db,
                       QStringLiteral("insert into problem (id, title, \"desc\", input, output,"
                                      " sampleinput, sampleoutput, tips, memorylimit, timelimit,"
                                      " data, accepted, submitted) values"
                                      " (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
                       QVariantList{row.id} + contentValues(row), error);
}

bool ProblemTable::update(const ProblemRow& row, QString* error)
{
    // accepted and submitted are not in the set list, so they keep their values.
    return noteChange(row.id, error) && writeSamples(row, error) && writePdf(row, error)
           && Sql::run(m_db,
                       QStringLiteral("update problem set title=?, \"desc\"=?, input=?, output=?,"
                                      " sampleinput=?, sampleoutput=?, tips=?, memorylimit=?,"
                                      " timelimit=?, data=? where id=?"),
                       contentValues(row) + QVariantList{row.id}, error);
}

bool ProblemTable::change(int id, const ProblemChange& change, QString* error)
{
    // Only the fields that are given get an assignment. A title and a memory limit, for example,
    // give "title=?, memorylimit=?" with values (title, memory), and id is appended for the where
    // clause. Column names are fixed text; every value is bound.
    QStringList assignments;
    QVariantList values;
    if (change.title) {
        assignments << QStringLiteral("title=?");
        values << *change.title;
    }
    if (change.timeLimit) {
        assignments << QStringLiteral("timelimit=?");
        values << *change.timeLimit;
    }
    if (change.memoryLimit) {
        assignments << QStringLiteral("memorylimit=?");
        values << *change.memoryLimit;
    }
    // With nothing to change, no change is noted and no statement runs.
    if (assignments.isEmpty())
        return true;
    return noteChange(id, error)
           && Sql::run(m_db,
                       QStringLiteral("update problem set %1 where id=?")
                           .arg(assignments.join(QStringLiteral(", "))),
                       values << id, error);
}

bool ProblemTable::remove(int id, QString* error)
{
    // judge_messages exists in databases made by 'judgectl init' or touched
    // by the judge; an older database may lack it.
    const bool hasMessages = m_db.tables().contains(QStringLiteral("judge_messages"));
    if (hasMessages
        && !Sql::run(m_db,
                     QStringLiteral("delete from judge_messages where solution in"
                                    " (select id from solution where pid=?)"),
                     {id}, error))
        return false;
    return noteChange(id, error)
           && Sql::run(m_db, QStringLiteral("delete from solution where pid=?"), {id}, error)
           && Sql::run(m_db, QStringLiteral("delete from problem_samples where problem=?"), {id},
                       error)
           && Sql::run(m_db, QStringLiteral("delete from problem_pdfs where problem=?"), {id},
                       error)
           && Sql::run(m_db, QStringLiteral("delete from problem where id=?"), {id}, error);
}
