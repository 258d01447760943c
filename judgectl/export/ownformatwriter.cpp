/*
 * Exports a stored problem row as a folder. It first unpacks the row's test-data archive into a
 * temporary folder, then checks that the destination is missing or empty. After that it writes the
 * statement files, copies each test's .in and .ans under a name that carries its kind, copies the
 * checker's files and writes the problem's ini file. An order file follows only when an import
 * without one would give a different order or weights. Each helper fills the one error string and
 * returns false, and the first false stops the chain; warnings collect issues that still allow an
 * export.
 */
#include "ownformatwriter.h"

#include "importedproblem.h"
#include "naturalorder.h"
#include "problemini.h"
#include "problemtable.h"
#include "testdataarchive.h"
#include "testorder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// Creates the parent folders before opening, so callers can pass nested paths such as
// statement/description.html. A short write or a failed flush counts as a failure just like a
// failed open.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly)
        || file.write(bytes) != bytes.size() || !file.flush()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// An existing folder is accepted only when it has no entries at all, hidden ones included, so an
// export never mixes with older files. A missing folder is created together with its parents.
bool prepareDirectory(const QString& directory, QString* error)
{
    const QDir dir(directory);
    if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        *error = QStringLiteral("%1 exists and is not empty").arg(directory);
        return false;
    }
    if (!QDir().mkpath(directory)) {
        *error = QStringLiteral("cannot create %1").arg(directory);
        return false;
    }
    return true;
}

// The name a test gets in the folder: its own when that already says
// where it lives, else placed by its kind.
QString folderName(const TestCase& test)
{
    // The name TestNames gives an empty name of each kind serves as that kind's prefix.
    const QString prefix =
        test.sample ? TestNames::sample(QString()) : TestNames::secret(QString());
    // A test whose name already starts with its kind's prefix keeps it, so the prefix is never
    // doubled. Any other name gets the prefix put in front, so a secret test "1" becomes the
    // secret prefix followed by "1".
    return test.name.startsWith(prefix) ? test.name : prefix + test.name;
}

// The order an import of the folder gives without order.txt.
bool needsOrderFile(const QList<TestCase>& tests)
{
    // Rebuilds the order an import without order.txt would produce: samples first, then names in
    // natural order. The sort is stable, so tests with equal keys keep their order.
    QList<TestCase> natural = tests;
    std::stable_sort(natural.begin(), natural.end(), [](const TestCase& a, const TestCase& b) {
        if (a.sample != b.sample)
            return a.sample;
        return naturalLess(a.name, b.name);
    });
    // Any position whose name differs, or any weight other than 1, needs order.txt. For example,
    // secret tests 2 then 10 match natural order, but 10 then 2 do not. An empty list never needs
    // the file.
    for (int i = 0; i < tests.size(); ++i) {
        if (tests.at(i).name != natural.at(i).name || tests.at(i).weight != 1)
            return true;
    }
    return false;
}

// The description is HTML; the page shows the other parts as text, which
// the folder keeps as .txt files ending in a line feed.
bool writeStatement(const ProblemRow& row, const QDir& out, QString* error)
{
    // The description file is written even when the description is empty; the other parts are not.
    if (!writeFile(out.filePath(QStringLiteral("statement/description.html")),
                   row.description.toUtf8(), error))
        return false;
    const QList<QPair<QString, QString>> parts = {{QStringLiteral("input"), row.input},
                                                  {QStringLiteral("output"), row.output},
                                                  {QStringLiteral("hint"), row.tips}};
    for (const auto& part : parts) {
        const QString path = QStringLiteral("statement/%1.txt").arg(part.first);
        // Empty parts get no file. Each part that is written gets a trailing line feed, as the
        // folder's .txt files do.
        if (!part.second.isEmpty()
            && !writeFile(out.filePath(path), part.second.toUtf8() + '\n', error))
            return false;
    }
    // A PDF statement keeps the language its name gave.
    const QString pdfName = row.pdfLanguage.isEmpty()
                                ? QStringLiteral("statement/problem.pdf")
                                : QStringLiteral("statement/problem.%1.pdf").arg(row.pdfLanguage);
    // A PDF is written only when the row has one. With no language it is problem.pdf; with
    // pdfLanguage "en" it is problem.en.pdf.
    return row.pdf.isEmpty() || writeFile(out.filePath(pdfName), row.pdf, error);
}

// Reads tests/<name>.in and tests/<name>.ans from the unpacked archive and writes them under the
// folder name at the top of out. The renamed tests are collected in manifest order, because the
// order check and order.txt must use the names as they are written.
bool copyTests(const TestDataManifest& manifest, const QDir& unpacked, const QDir& out,
               QList<TestCase>* written, QString* error)
{
    for (const TestCase& test : manifest.tests) {
        TestCase renamed = test;
        renamed.name = folderName(test);
        for (const QString& suffix : {QStringLiteral(".in"), QStringLiteral(".ans")}) {
            QFile source(unpacked.filePath(QStringLiteral("tests/") + test.name + suffix));
            if (!source.open(QIODevice::ReadOnly)
                || !writeFile(out.filePath(renamed.name + suffix), source.readAll(), error)) {
                // A failed writeFile has already filled the error, so only a failed open of the
                // source gets this message.
                if (error->isEmpty())
                    *error = QStringLiteral("cannot read the test %1").arg(test.name);
                return false;
            }
        }
        written->append(renamed);
    }
    return true;
}

bool copyChecker(const QDir& unpacked, const QDir& out, QString* error)
{
    const QString checkerDir = unpacked.filePath(QStringLiteral("checker"));
    // Walks checker/ recursively, hidden files included. When the archive has no checker folder,
    // nothing is copied and the call succeeds.
    QDirIterator it(checkerDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile source(file);
        // The path relative to the unpacked root still begins with checker/, so each file lands
        // under checker/ in out with its subfolders kept.
        if (!source.open(QIODevice::ReadOnly)
            || !writeFile(out.filePath(unpacked.relativeFilePath(file)), source.readAll(), error))
            return false;
    }
    return true;
}

} // namespace

bool OwnFormatWriter::write(const ProblemRow& row, const QString& directory, QStringList* warnings,
                            QString* error)
{
    // The temporary folder and everything unpacked into it are removed when this function returns.
    QTemporaryDir unpacked;
    TestDataManifest manifest;
    if (!unpacked.isValid()) {
        *error = QStringLiteral("cannot make a temporary folder");
        return false;
    }
    // Without data the manifest stays default-constructed: no tests and its default checker. The
    // export goes on with a warning. The archive is extracted before the destination is checked,
    // so a broken archive leaves the destination untouched.
    if (row.data.isEmpty())
        warnings->append(QStringLiteral("problem %1 has no test data").arg(row.id));
    else if (!TestDataArchive::extract(row.data, unpacked.path(), &manifest, error))
        return false;
    if (!prepareDirectory(directory, error))
        return false;
    const QDir out(directory);
    QList<TestCase> tests;
    // The number goes along, so that importing the folder with --replace
    // finds the problem it came from.
    ProblemConfig config{row.id, row.title, row.timeLimit, row.memoryLimit, manifest.checker};
    // Only a leading "checker/" is stripped, so checker/spj.cpp is written to the ini as spj.cpp.
    config.checker.source.remove(QRegularExpression(QStringLiteral("^checker/")));
    // The steps run in this order and the chain stops at the first failure.
    if (!writeStatement(row, out, error)
        || !copyTests(manifest, QDir(unpacked.path()), out, &tests, error)
        || !copyChecker(QDir(unpacked.path()), out, error)
        || !ProblemIni::write(out.filePath(QLatin1String(ProblemIni::fileName)), config, error))
        return false;
    if (needsOrderFile(tests)
        && !writeFile(out.filePath(QLatin1String(TestOrder::fileName)), TestOrder::write(tests),
                      error))
        return false;
    // The page's sample can only be exported as a sample test, so a row that has sample input but
    // no sample test gets a warning.
    const bool hasSample =
        std::any_of(tests.cbegin(), tests.cend(), [](const TestCase& test) { return test.sample; });
    if (!row.sampleInput.isEmpty() && !hasSample)
        warnings->append(QStringLiteral("problem %1: the sample on its page is not among its "
                                        "tests and is not exported")
                             .arg(row.id));
    return true;
}
