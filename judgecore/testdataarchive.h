#ifndef JUDGECORE_TESTDATAARCHIVE_H
#define JUDGECORE_TESTDATAARCHIVE_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The test data of one problem, as the organiser's tool stores it in
// problem.data and the judge reads it: a zip archive holding
//
//   tests/<name>.in, tests/<name>.ans   one pair per test
//   checker/...                         the checker's files, when it has one
//   testdata.json                       the manifest below
//
// The manifest lists the tests in judging order with their weights and
// tells how output is checked. An archive without a manifest is judged
// with every complete pair of tests/, in name order, weight 1, compared
// by lines.

struct TestCase
{
    TestCase() = default;
    TestCase(const QString& testName, int testWeight = 1, bool isSample = false)
        : name(testName),
          weight(testWeight),
          sample(isSample)
    {
    }

    QString name; // file name stem under tests/
    int weight = 1;
    bool sample = false; // shown to contestants as well as judged
    // Flags for this test's comparison or validator, instead of the
    // checker's (a test group with flags of its own); empty: the checker's.
    QStringList flags;
};

// How a contestant's output is judged.
struct CheckerSpec
{
    enum Kind {
        Lines,  // same lines, ignoring trailing blanks and trailing empty lines
        Tokens, // same tokens, with flags: case_sensitive, space_change_sensitive,
                // float_relative_tolerance E, float_absolute_tolerance E, float_tolerance E
        FpsSpecialJudge, // program: input answer output; exit 0 = accepted
        IcpcValidator,   // program: input answer feedback_dir [flags] < output; 42/43
        Testlib,         // program: input output answer; 0 ok, 1 wrong, 2 format, 3 failure
    };
    Kind kind = Lines;
    QString source;    // archive path of the checker's source, under checker/
    QString language;  // "c", "c++", "python3"; empty when source is a ready program
    QStringList flags; // Tokens: validator flags; IcpcValidator: extra arguments
    // IcpcValidator only. Interactive: the validator runs beside the program,
    // its standard output the program's input and the program's output its
    // input. passes > 1: multi-pass, the program runs again on the
    // nextpass.in the validator writes, at most this many times in all.
    bool interactive = false;
    int passes = 1;

    bool isMultiPass() const { return passes > 1; }
    // The validator takes part in the run itself (interactive or multi-pass).
    bool takesPart() const { return interactive || isMultiPass(); }

    static QString kindName(Kind kind);
    static bool kindFromName(const QString& name, Kind* kind);
};

struct TestDataManifest
{
    QList<TestCase> tests;
    CheckerSpec checker;

    // The manifest version this code writes for what it holds (2 when a
    // validator takes part in the runs, which older judges cannot do) and
    // the newest it reads.
    int version() const { return checker.takesPart() ? 2 : 1; }
    static constexpr int newestVersion = 2;

    QByteArray toJson() const;
    static bool fromJson(const QByteArray& json, TestDataManifest* manifest, QString* error);
};

// Builds an archive in memory, for the organiser's tool and for tests.
class TestDataWriter
{
public:
    void addTest(const TestCase& test, const QByteArray& input, const QByteArray& answer);
    // Any other file, e.g. a checker's source: path relative to the archive.
    void addFile(const QString& path, const QByteArray& bytes);
    void setChecker(const CheckerSpec& checker) { m_manifest.checker = checker; }
    const TestDataManifest& manifest() const { return m_manifest; }

    // The zip archive; false with a reason when the content is unusable.
    bool write(QByteArray* zip, QString* error) const;

private:
    TestDataManifest m_manifest;
    QMap<QString, QByteArray> m_files;
};

namespace TestDataArchive {

inline const char* const manifestName = "testdata.json";

QString inputPath(const QString& testName);  // "tests/<name>.in"
QString answerPath(const QString& testName); // "tests/<name>.ans"

// Unpacks the archive into an existing, empty directory and returns its
// manifest (derived from the pairs when the archive has none). Refuses
// unsafe entry names and a test the manifest names without both files.
bool extract(const QByteArray& zip, const QString& directory, TestDataManifest* manifest,
             QString* error);

// The manifest of an archive without unpacking the tests.
bool readManifest(const QByteArray& zip, TestDataManifest* manifest, QString* error);

} // namespace TestDataArchive

#endif // JUDGECORE_TESTDATAARCHIVE_H
