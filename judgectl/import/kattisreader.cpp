/*
 * Turns a package directory that holds problem.yaml into an ImportedProblem. read runs a fixed
 * chain: metadata, statement, limits, tests and checker, stopping at the first failure with that
 * step's error. The title is chosen last because it needs the language and LaTeX title that the
 * statement step found. Non-fatal findings go to the caller's warnings list instead of failing;
 * these are scoring problems, group flags that differ, an ignored validator and unused folders.
 * The checker is either token comparison with the package's flags, or one ICPC validator source
 * copied under checker/ into the problem data with everything beside it.
 */
#include "kattisreader.h"

#include "checkerlanguage.h"
#include "kattismetadata.h"
#include "kattisstatement.h"
#include "packagefiles.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace {

// The newer format has a single validator folder. In the legacy folder the validator is either one
// subfolder or files placed directly inside it.
const QString validatorFolder = QStringLiteral("output_validator");
const QString legacyValidatorFolder = QStringLiteral("output_validators");

bool secondsToMs(double seconds, int* ms)
{
    // The negated comparison also refuses NaN. The result rounds up to whole milliseconds, and
    // 1e-6 absorbs float error. For example, 1.5 s gives 1500, 0.0014 s gives 2, and any positive
    // value gives at least 1.
    if (!(seconds > 0) || seconds > 3600)
        return false;
    *ms = qMax(1, int(std::ceil(seconds * 1000 - 1e-6)));
    return true;
}

} // namespace

KattisReader::KattisReader(const PackageDir& dir, const QString& shortName, const QString& language,
                           QStringList* warnings)
    : m_dir(dir),
      m_shortName(shortName),
      m_language(language),
      m_warnings(warnings)
{
}

bool KattisReader::recognises(const PackageDir& dir)
{
    // Only the presence of problem.yaml is checked here; its content is parsed in read.
    return dir.isFile(QStringLiteral("problem.yaml"));
}

bool KattisReader::read(ImportedProblem* problem, QString* error) const
{
    KattisMetadata metadata;
    if (!KattisYaml::readMetadata(m_dir, &metadata, error))
        return false;
    // A scoring problem is still imported; the warning only records that its scores become shares
    // of passed tests.
    if (metadata.isScoring())
        m_warnings->append(QStringLiteral("%1: a scoring problem; the judge scores the share of "
                                          "passed tests instead")
                               .arg(m_dir.display(QStringLiteral("problem.yaml"))));
    // The statement shares the reader's warnings list, so its messages appear alongside the
    // reader's own.
    const KattisStatement statement(m_dir, m_language, m_warnings);
    QString latexTitle;
    problem->origin = m_dir.display(QString());
    // The || chain stops at the first step that returns false. The statement must come first
    // because title() uses the language it chose.
    if (!statement.read(&problem->statement, &latexTitle, error)
        || !readLimits(metadata, problem, error) || !readTests(problem, error)
        || !readChecker(metadata, problem, error))
        return false;
    problem->title = title(metadata, statement.language(), latexTitle);
    reportUnused();
    return true;
}

QString KattisReader::title(const KattisMetadata& metadata, const QString& language,
                            const QString& latexTitle) const
{
    // Tries the statement's language, then zh, en, and finally the plain-string name, skipping
    // empty names. For example, with names {de: X, en: Y}, a German statement gives X and a French
    // one gives Y.
    for (const QString& key : {language, QStringLiteral("zh"), QStringLiteral("en"), QString()}) {
        if (!metadata.names.value(key).isEmpty())
            return metadata.names.value(key);
    }
    // When no preferred key matches, the name of the alphabetically first language is used,
    // because QMap keeps its keys sorted.
    if (!metadata.names.isEmpty())
        return metadata.names.first();
    // Without any name, the LaTeX title is used, then the package's short name.
    return latexTitle.isEmpty() ? m_shortName : latexTitle;
}

bool KattisReader::readLimits(const KattisMetadata& metadata, ImportedProblem* problem,
                              QString* error) const
{
    // An absent limits.memory means kattisMemoryMb. A value of zero or below is refused rather
    // than replaced.
    problem->memoryLimitMb = metadata.memoryMib.value_or(kattisMemoryMb);
    if (problem->memoryLimitMb < 1) {
        *error = QStringLiteral("%1: limits.memory must be positive")
                     .arg(m_dir.display(QStringLiteral("problem.yaml")));
        return false;
    }
    // A .timelimit file overrides limits.time_limit entirely, and a malformed one is an error, not
    // a reason to fall back.
    if (m_dir.isFile(QStringLiteral(".timelimit"))) {
        QString text;
        if (!m_dir.readText(QStringLiteral(".timelimit"), &text, error))
            return false;
        bool ok = false;
        if (!secondsToMs(text.trimmed().toDouble(&ok), &problem->timeLimitMs) || !ok) {
            *error = QStringLiteral("%1: \"%2\" is not a time in seconds")
                         .arg(m_dir.display(QStringLiteral(".timelimit")), text.trimmed());
            return false;
        }
        return true;
    }
    if (metadata.timeLimitSeconds) {
        if (!secondsToMs(*metadata.timeLimitSeconds, &problem->timeLimitMs)) {
            *error = QStringLiteral("%1: limits.time_limit must be from 0 to 3600 seconds")
                         .arg(m_dir.display(QStringLiteral("problem.yaml")));
            return false;
        }
        return true;
    }
    // The limit is flagged as missing so that a limit from the command line can replace this
    // default.
    problem->timeLimitMs = ImportDefaults::timeLimitMs;
    problem->timeLimitMissing = true;
    return true;
}

bool KattisReader::readTests(ImportedProblem* problem, QString* error) const
{
    // Samples are added before secret tests, and that is the order in which they end up in the
    // problem's data.
    if (!addTests(QStringLiteral("data/sample"), true, problem, error)
        || !addTests(QStringLiteral("data/secret"), false, problem, error))
        return false;
    // The emptiness check comes only after both folders, so a package with only samples, or only
    // secret tests, is accepted.
    if (problem->data.manifest().tests.isEmpty()) {
        *error = QStringLiteral("%1: no tests in data/sample or data/secret")
                     .arg(m_dir.display(QString()));
        return false;
    }
    return true;
}

bool KattisReader::addTests(const QString& folder, bool sample, ImportedProblem* problem,
                            QString* error) const
{
    QStringList stems;
    if (!m_dir.testStems(folder, &stems, m_warnings, error))
        return false;
    for (const QString& stem : qAsConst(stems)) {
        QByteArray input;
        QByteArray answer;
        const QString base = folder + QLatin1Char('/') + stem;
        // A stem needs both .in and .ans; if either cannot be read, the whole import fails.
        if (!m_dir.readBytes(base + QLatin1String(".in"), &input, error)
            || !m_dir.readBytes(base + QLatin1String(".ans"), &answer, error))
            return false;
        // A sample is stored twice: once as a shown example, and once as a judged test flagged as
        // a sample.
        if (sample)
            problem->samples.append(Sample{input, answer});
        const QString name = sample ? TestNames::sample(stem) : TestNames::secret(stem);
        problem->data.addTest(TestCase{name, 1, sample}, input, answer);
    }
    return true;
}

bool KattisReader::readChecker(const KattisMetadata& metadata, ImportedProblem* problem,
                               QString* error) const
{
    // The legacy validator_flags from problem.yaml come first, and the testdata.yaml flags are
    // appended after them.
    QStringList flags = metadata.validatorFlags;
    QStringList dataFlags;
    if (!readValidatorFlags(&dataFlags, error))
        return false;
    flags += dataFlags;
    // custom holds for a legacy validation "custom…", or, when validation is absent, for the newer
    // output_validator/ folder. A package with output_validators/ but no validation key therefore
    // stays on the default checker and gets the warning below.
    const bool hasValidator = m_dir.isDir(validatorFolder) || m_dir.isDir(legacyValidatorFolder);
    const bool custom = metadata.hasCustomValidator()
                        || (metadata.validation.isEmpty() && m_dir.isDir(validatorFolder));
    const bool takesPart = metadata.isInteractive() || metadata.isMultiPass();
    // Interactive and multi-pass problems cannot fall back to token comparison, so a missing
    // validator is fatal.
    if (takesPart && !hasValidator) {
        *error = QStringLiteral("%1: an interactive or multi-pass problem needs its output "
                                "validator, and the package has none")
                     .arg(m_dir.display(QStringLiteral("problem.yaml")));
        return false;
    }
    if (custom || takesPart)
        return readValidator(metadata, flags, problem, error);
    if (hasValidator)
        m_warnings->append(QStringLiteral("%1: an output validator, but problem.yaml asks for the "
                                          "default one; the validator is not used")
                               .arg(m_dir.display(QString())));
    // The default checker has no program and no language, but it still receives every collected
    // flag.
    problem->data.setChecker(CheckerSpec{CheckerSpec::Tokens, QString(), QString(), flags});
    return true;
}

// The flags of data/testdata.yaml (newer versions) or data/secret/testdata.yaml.
bool KattisReader::readValidatorFlags(QStringList* flags, QString* error) const
{
    // data/secret/testdata.yaml is tried before data/testdata.yaml, and the first file with
    // nonempty flags wins. readOutputValidatorFlags clears the list each time, so an empty first
    // file lets the second one count.
    flags->clear();
    for (const QString& file :
         {QStringLiteral("data/secret/testdata.yaml"), QStringLiteral("data/testdata.yaml")}) {
        if (!m_dir.isFile(file))
            continue;
        if (!KattisYaml::readOutputValidatorFlags(m_dir, file, flags, error))
            return false;
        if (!flags->isEmpty())
            break;
    }
    // Deeper testdata.yaml files are only compared against the result, such as
    // data/secret/group1/testdata.yaml with three slashes. data/secret/testdata.yaml has two
    // slashes and is skipped. Differing nonempty flags give a warning but never change the result.
    for (const QString& file : m_dir.filesBelow(QStringLiteral("data"))) {
        QStringList groupFlags;
        if (!file.endsWith(QLatin1String("/testdata.yaml")) || file.count(QLatin1Char('/')) < 3)
            continue;
        if (!KattisYaml::readOutputValidatorFlags(m_dir, file, &groupFlags, error))
            return false;
        if (!groupFlags.isEmpty() && groupFlags != *flags)
            m_warnings->append(QStringLiteral("%1: validator flags of a test group are not "
                                              "supported; the problem's flags apply")
                                   .arg(m_dir.display(file)));
    }
    return true;
}

// The folder of the one output validator: output_validator/ (newer
// versions), output_validators/<name>/, or output_validators/ itself when
// the validator is a single file there.
QString KattisReader::validatorRoot(QString* error) const
{
    // output_validator/ wins even when output_validators/ also exists.
    if (m_dir.isDir(validatorFolder))
        return validatorFolder;
    const QDir legacy(m_dir.absolute(legacyValidatorFolder));
    // Only the direct children of the legacy folder are listed, sorted by name.
    const QStringList folders = legacy.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    const QStringList files = legacy.entryList(QDir::Files, QDir::Name);
    // A single subfolder with no files is accepted, as in output_validators/check/. Two
    // subfolders, or files beside a subfolder, are refused.
    if (folders.size() == 1 && files.isEmpty())
        return legacyValidatorFolder + QLatin1Char('/') + folders.first();
    if (folders.isEmpty() && !files.isEmpty())
        return legacyValidatorFolder;
    *error = QStringLiteral("%1: expected exactly one output validator")
                 .arg(m_dir.display(legacyValidatorFolder));
    // An empty return signals failure, with error already set.
    return QString();
}

bool KattisReader::readValidator(const KattisMetadata& metadata, const QStringList& flags,
                                 ImportedProblem* problem, QString* error) const
{
    // Multi-pass: at most limits.validation_passes runs per test, 2 when
    // the package names no number.
    const int passes = metadata.isMultiPass() ? metadata.validationPasses.value_or(2) : 1;
    // A validator that is not multi-pass always has passes 1. On a multi-pass problem,
    // validation_passes of 1 or less is refused.
    if (passes < 1 || (metadata.isMultiPass() && passes < 2)) {
        *error = QStringLiteral("%1: limits.validation_passes must be at least 2")
                     .arg(m_dir.display(QStringLiteral("problem.yaml")));
        return false;
    }
    const QString root = validatorRoot(error);
    if (root.isEmpty())
        return false;
    // Every file below root is copied. Exactly one of them must be a source that CheckerLanguage
    // recognises; the rest, such as headers, come along.
    const QStringList files = m_dir.filesBelow(root);
    QStringList sources;
    for (const QString& file : files) {
        if (!CheckerLanguage::fromFileName(file).isEmpty())
            sources.append(file);
    }
    if (sources.size() != 1) {
        *error = QStringLiteral("%1: an output validator must be one C, C++ or Python source "
                                "(headers may accompany it; build and run scripts are not "
                                "supported); found %2")
                     .arg(m_dir.display(root))
                     .arg(sources.isEmpty() ? QStringLiteral("none")
                                            : sources.join(QStringLiteral(", ")));
        return false;
    }
    for (const QString& file : files) {
        QByteArray bytes;
        if (!m_dir.readBytes(file, &bytes, error))
            return false;
        // Each path is rebased under checker/, because mid(root.size() + 1) strips the root and
        // its slash. For example, output_validators/v/check.cpp becomes checker/check.cpp.
        problem->data.addFile(QStringLiteral("checker/") + file.mid(root.size() + 1), bytes);
    }
    const QString source = sources.first();
    // The program path is rebased the same way, and its language comes from the same file name
    // that selected it.
    CheckerSpec checker{CheckerSpec::IcpcValidator,
                        QStringLiteral("checker/") + source.mid(root.size() + 1),
                        CheckerLanguage::fromFileName(source), flags};
    checker.interactive = metadata.isInteractive();
    checker.passes = passes;
    problem->data.setChecker(checker);
    return true;
}

void KattisReader::reportUnused() const
{
    QStringList unused;
    for (const QString& folder :
         {QStringLiteral("submissions"), QStringLiteral("input_validators"),
          QStringLiteral("input_format_validators"), QStringLiteral("generators"),
          QStringLiteral("attachments"), QStringLiteral("include")}) {
        // Only the presence of these folders is reported; their content is never read.
        if (m_dir.isDir(folder))
            unused.append(folder + QLatin1Char('/'));
    }
    if (!unused.isEmpty())
        m_warnings->append(QStringLiteral("%1: not used: %2")
                               .arg(m_dir.display(QString()), unused.join(QStringLiteral(", "))));
}
