#ifndef JUDGECTL_IMPORTEDPROBLEM_H
#define JUDGECTL_IMPORTEDPROBLEM_H

#include "testdataarchive.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The statement as the problem page shows it: the description is HTML,
// the input and output formats and the hints are text (the page escapes
// them and keeps their line breaks). A statement given as a PDF file keeps
// its bytes; the page shows the file embedded, and the text parts, empty
// when the PDF is the whole statement, around it.
struct Statement
{
    QString description;
    QString input;
    QString output;
    QString hint;
    QByteArray pdf;
    QString pdfLanguage; // as the file's name gives it; empty: none
};

// Limits a problem gets when neither its package nor the command line
// gives one.
namespace ImportDefaults {
constexpr int timeLimitMs = 1000;
constexpr int memoryLimitMb = 256;
} // namespace ImportDefaults

// One sample as the package gives it.
struct Sample
{
    QByteArray input;
    QByteArray output;
};

// One problem read from a package, ready to be stored. Every reader
// (own folder format, ICPC/Kattis package, FPS XML) produces these; none
// of them touches the database.
struct ImportedProblem
{
    QString origin;     // where it came from, for messages
    int recordedId = 0; // the number an exported folder records; 0: none
    QString title;
    Statement statement;
    QList<Sample> samples; // shown on the page, in this order
    int timeLimitMs = ImportDefaults::timeLimitMs;
    int memoryLimitMb = ImportDefaults::memoryLimitMb;
    bool timeLimitMissing = false; // the package gave none: the default applies
    TestDataWriter data;
};

// Test names the readers give, so that a problem exported to the own
// format and imported again keeps them: samples "samples/<name>", the
// others "tests/<name>", where <name> is the file's path below that
// folder without ".in".
namespace TestNames {
QString sample(const QString& stem);
QString secret(const QString& stem);
} // namespace TestNames

// The sample text as the page places it inside <pre>: escaped, so that a
// "<" in a sample shows as itself.
QString sampleHtml(const QByteArray& text);

#endif // JUDGECTL_IMPORTEDPROBLEM_H
