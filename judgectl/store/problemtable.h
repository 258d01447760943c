#ifndef JUDGECTL_PROBLEMTABLE_H
#define JUDGECTL_PROBLEMTABLE_H

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QSqlDatabase;

// One sample as the page places it inside <pre> (escaped HTML).
struct SampleRow
{
    QString input;
    QString output;
};

// One row of table "problem", with its rows of "problem_samples". Limits in
// the units the pages show: time in milliseconds, memory in MB. `data` is
// the test data archive.
struct ProblemRow
{
    int id = 0;
    QString title;
    QString description; // HTML
    QString input;       // the pages show input, output and tips as text
    QString output;
    QString sampleInput; // the first sample, placed as stored inside <pre> by the pages
    QString sampleOutput;
    QList<SampleRow> samples; // every sample, the first included
    QString tips;
    int memoryLimit = 0;
    int timeLimit = 0;
    int accepted = 0;
    int submitted = 0;
    QByteArray data;
    QByteArray pdf; // a statement given as PDF (table problem_pdfs); empty: none
    QString pdfLanguage;
};

// What the problem list shows of a row, without its test data.
struct ProblemSummary
{
    int id = 0;
    QString title;
    int timeLimit = 0;
    int memoryLimit = 0;
    int accepted = 0;
    int submitted = 0;
    qint64 dataBytes = 0;
};

// What `problem set` changes of a problem; what is not given stays.
struct ProblemChange
{
    std::optional<QString> title;
    std::optional<int> timeLimit;   // milliseconds
    std::optional<int> memoryLimit; // MB
};

// Table "problem" and what hangs on a problem (its submissions). Every
// write is noted in "problem_changes", so the pages drop their copy of the
// problem at once.
class ProblemTable
{
public:
    explicit ProblemTable(QSqlDatabase& db);

    bool load(int id, ProblemRow* row, bool* found, QString* error);
    bool exists(int id, bool* exists, QString* error);
    // The largest problem number in use, 0 for an empty table.
    bool largestId(int* id, QString* error);
    // The problem's list entry; found is false when it does not exist.
    bool summary(int id, ProblemSummary* summary, bool* found, QString* error);
    bool list(QList<ProblemSummary>* problems, QString* error);
    bool submissionCount(int id, int* count, QString* error);

    bool insert(const ProblemRow& row, QString* error);
    // Replaces everything but the counters, which stay with the problem.
    bool update(const ProblemRow& row, QString* error);
    // Changes the given fields of an existing problem, nothing else.
    bool change(int id, const ProblemChange& change, QString* error);
    // The problem, its submissions and the judge's messages about them.
    bool remove(int id, QString* error);

private:
    bool loadSamples(int id, QList<SampleRow>* samples, QString* error);
    bool writeSamples(const ProblemRow& row, QString* error);
    bool noteChange(int id, QString* error);
    bool loadPdf(ProblemRow* row, QString* error);
    bool writePdf(const ProblemRow& row, QString* error);

    QSqlDatabase& m_db;
};

#endif // JUDGECTL_PROBLEMTABLE_H
