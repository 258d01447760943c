#ifndef JUDGECTL_OWNFORMATREADER_H
#define JUDGECTL_OWNFORMATREADER_H

#include "importedproblem.h"

#include <QStringList>

class PackageDir;
struct ProblemConfig;

// Reads a problem in the own folder format (README "The problem folder
// format"):
//
//   problem.ini                  title, limits, checker (problemini.h)
//   statement/description.md     or .html or .txt; required without a PDF
//   statement/input.md, output.md, hint.md   optional, same choice
//   statement/problem.pdf        or problem.<language>.pdf, or problem.pdf
//                                at the root: a PDF statement (pdfstatement.h)
//   statement/...                images the statement refers to
//   samples/NAME.in, NAME.ans    shown on the page (the first) and judged first
//   tests/NAME.in, NAME.ans      judged; sub-folders allowed
//   checker/...                  the checker's source and the files it needs
//   order.txt                    optional test order and weights (testorder.h)
//
// Anything else in the folder (solutions, generators, notes) is ignored.
class OwnFormatReader
{
public:
    // The language picks among PDF statements in several languages.
    OwnFormatReader(const PackageDir& dir, const QString& language, QStringList* warnings);

    static bool recognises(const PackageDir& dir);
    bool read(ImportedProblem* problem, QString* error) const;

private:
    bool readStatement(Statement* statement, QString* error) const;
    bool readPdf(Statement* statement, QString* error) const;
    // The one file statement/<part>.{md,html,txt}; empty when none.
    bool findPart(const QString& part, QString* relative, QString* error) const;
    bool readTests(ImportedProblem* problem, QString* error) const;
    bool orderTests(QList<TestCase>* tests, QString* error) const;
    bool addTest(const TestCase& test, bool showAsSample, ImportedProblem* problem,
                 QString* error) const;
    bool addChecker(const ProblemConfig& config, ImportedProblem* problem, QString* error) const;

    const PackageDir& m_dir;
    QString m_language;
    QStringList* m_warnings;
};

#endif // JUDGECTL_OWNFORMATREADER_H
