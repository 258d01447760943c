/*
 * Builds an ImportedProblem from a folder in the own format: problem.ini gives identity, limits
 * and checker, then the statement, the tests and the checker files are read in that order, and the
 * first failure stops the import with its message in *error. Warnings accumulate in the list
 * passed to the constructor and never stop the import. Every path is relative to the package root
 * of m_dir, which is held by reference and so must outlive the reader.
 */
#include "ownformatreader.h"

#include "naturalorder.h"
#include "packagefiles.h"
#include "pdfstatement.h"
#include "problemini.h"
#include "statementconverter.h"
#include "testorder.h"

#include <QHash>

#include <algorithm>

namespace {

const QStringList& statementExtensions()
{
    // Tried in this order by findPart, which refuses a part present under more than one of them.
    static const QStringList extensions = {QStringLiteral("md"), QStringLiteral("html"),
                                           QStringLiteral("txt")};
    return extensions;
}

QList<TestCase> namedTests(QStringList stems, bool sample)
{
    // Sorted with naturalLess rather than by plain string order, so this order can differ from the
    // name order testStems returns.
    std::sort(stems.begin(), stems.end(), naturalLess);
    QList<TestCase> tests;
    for (const QString& stem : qAsConst(stems))
        tests.append(
            TestCase{sample ? TestNames::sample(stem) : TestNames::secret(stem), 1, sample});
    return tests;
}

} // namespace

OwnFormatReader::OwnFormatReader(const PackageDir& dir, const QString& language,
                                 QStringList* warnings)
    : m_dir(dir),
      m_language(language.trimmed().toLower()),
      m_warnings(warnings)
{
}

bool OwnFormatReader::recognises(const PackageDir& dir)
{
    // Only the presence of problem.ini identifies the format; its contents are checked later by
    // read().
    return dir.isFile(QLatin1String(ProblemIni::fileName));
}

bool OwnFormatReader::read(ImportedProblem* problem, QString* error) const
{
    ProblemConfig config;
    if (!ProblemIni::read(m_dir, &config, m_warnings, error))
        return false;
    // The displayed package root records where the problem came from.
    problem->origin = m_dir.display(QString());
    problem->recordedId = config.id;
    problem->title = config.title;
    problem->timeLimitMs = config.timeLimitMs;
    problem->memoryLimitMb = config.memoryLimitMb;
    // The && chain keeps the order statement, tests, checker and stops at the first failure, which
    // may leave problem partly filled.
    return readStatement(&problem->statement, error) && readTests(problem, error)
           && addChecker(config, problem, error);
}

bool OwnFormatReader::findPart(const QString& part, QString* relative, QString* error) const
{
    // Cleared first so an empty result means no file, even when *relative held an earlier part's
    // file.
    relative->clear();
    for (const QString& extension : statementExtensions()) {
        const QString candidate = QStringLiteral("statement/%1.%2").arg(part, extension);
        if (!m_dir.isFile(candidate))
            continue;
        // A second existing extension for the same part is an error rather than a silent choice,
        // e.g. description.md beside description.html.
        if (!relative->isEmpty()) {
            *error = QStringLiteral("%1 and %2: one statement part, two files; keep one")
                         .arg(m_dir.display(*relative), m_dir.display(candidate));
            return false;
        }
        *relative = candidate;
    }
    return true;
}

bool OwnFormatReader::readStatement(Statement* statement, QString* error) const
{
    const StatementConverter converter(m_dir, m_warnings);
    QString file;
    // The PDF is read before the check below, which accepts a statement that has a PDF and no
    // description file.
    if (!findPart(QStringLiteral("description"), &file, error) || !readPdf(statement, error))
        return false;
    if (file.isEmpty() && statement->pdf.isEmpty()) {
        *error = QStringLiteral("%1: no statement/description.md (or .html, .txt) and no "
                                "statement/problem.pdf")
                     .arg(m_dir.display(QString()));
        return false;
    }
    if (!file.isEmpty() && !converter.descriptionFile(file, &statement->description, error))
        return false;
    // Input, output and hint are optional: a part with no file leaves its field as it was.
    const QList<QPair<QString, QString*>> parts = {{QStringLiteral("input"), &statement->input},
                                                   {QStringLiteral("output"), &statement->output},
                                                   {QStringLiteral("hint"), &statement->hint}};
    for (const auto& part : parts) {
        if (!findPart(part.first, &file, error))
            return false;
        if (!file.isEmpty() && !converter.textFile(file, part.second, error))
            return false;
    }
    return true;
}

bool OwnFormatReader::readPdf(Statement* statement, QString* error) const
{
    const QString file = PdfStatement::choose(m_dir, {QStringLiteral("statement")}, m_language,
                                              &statement->pdfLanguage);
    // No PDF is not an error; a chosen one must pass PdfStatement::read.
    return file.isEmpty() || PdfStatement::read(m_dir, file, &statement->pdf, error);
}

bool OwnFormatReader::readTests(ImportedProblem* problem, QString* error) const
{
    QStringList samples;
    QStringList secrets;
    if (!m_dir.testStems(QStringLiteral("samples"), &samples, m_warnings, error)
        || !m_dir.testStems(QStringLiteral("tests"), &secrets, m_warnings, error))
        return false;
    // Samples come before secret tests in the default order.
    QList<TestCase> tests = namedTests(samples, true) + namedTests(secrets, false);
    // With order.txt present, its order and weights replace the default; without it every test
    // keeps weight 1.
    if (m_dir.isFile(QLatin1String(TestOrder::fileName)) && !orderTests(&tests, error))
        return false;
    // An empty test set is only warned about, so the import still succeeds.
    if (tests.isEmpty())
        m_warnings->append(QStringLiteral("%1: no tests; submissions will be judged as a data "
                                          "error until the problem is imported again with tests")
                               .arg(m_dir.display(QString())));
    for (const TestCase& test : qAsConst(tests)) {
        // The sample flag travels in the test itself, so a sample still shows on the page after
        // reordering.
        if (!addTest(test, test.sample, problem, error))
            return false;
    }
    return true;
}

bool OwnFormatReader::orderTests(QList<TestCase>* tests, QString* error) const
{
    QList<TestOrder::Entry> entries;
    if (!TestOrder::read(m_dir, &entries, error))
        return false;
    // Tests are looked up by name and take() removes each one found, so a name listed twice in
    // order.txt fails the second time as no such test.
    QHash<QString, TestCase> byName;
    for (const TestCase& test : qAsConst(*tests))
        byName.insert(test.name, test);
    QList<TestCase> ordered;
    for (const TestOrder::Entry& entry : qAsConst(entries)) {
        if (!byName.contains(entry.name)) {
            *error = QStringLiteral("%1:%2: there is no test %3 (%3.in and %3.ans)")
                         .arg(m_dir.display(QLatin1String(TestOrder::fileName)))
                         .arg(entry.line)
                         .arg(entry.name);
            return false;
        }
        TestCase test = byName.take(entry.name);
        test.weight = entry.weight;
        ordered.append(test);
    }
    // Whatever remains was not listed; only the first remaining key, in the hash's arbitrary
    // order, is reported.
    if (!byName.isEmpty()) {
        *error = QStringLiteral("%1: the test %2 is not listed")
                     .arg(m_dir.display(QLatin1String(TestOrder::fileName)), byName.keys().first());
        return false;
    }
    *tests = ordered;
    return true;
}

bool OwnFormatReader::addTest(const TestCase& test, bool showAsSample, ImportedProblem* problem,
                              QString* error) const
{
    QByteArray input;
    QByteArray answer;
    // Both files are read before anything is added, so a test missing either adds nothing to
    // problem.
    if (!m_dir.readBytes(test.name + QLatin1String(".in"), &input, error)
        || !m_dir.readBytes(test.name + QLatin1String(".ans"), &answer, error))
        return false;
    // A sample is stored twice: as shown input and answer, and as a judged test in problem->data.
    if (showAsSample)
        problem->samples.append(Sample{input, answer});
    problem->data.addTest(test, input, answer);
    return true;
}

bool OwnFormatReader::addChecker(const ProblemConfig& config, ImportedProblem* problem,
                                 QString* error) const
{
    // A copy, so prefixing the source below does not change config.
    CheckerSpec checker = config.checker;
    const QStringList files = m_dir.filesBelow(QStringLiteral("checker"));
    // Every file below checker/ is stored with the problem, not just the source, so files the
    // checker needs go with it.
    for (const QString& file : files) {
        QByteArray bytes;
        if (!m_dir.readBytes(file, &bytes, error))
            return false;
        problem->data.addFile(file, bytes);
    }
    // problem.ini names the source relative to checker/; the stored spec carries it relative to
    // the package root, like the paths given to addFile.
    if (!checker.source.isEmpty())
        checker.source = QStringLiteral("checker/") + checker.source;
    else if (!files.isEmpty())
        m_warnings->append(QStringLiteral("%1: files in checker/, but problem.ini names no "
                                          "checker source; they are kept and not used")
                               .arg(m_dir.display(QString())));
    problem->data.setChecker(checker);
    return true;
}
