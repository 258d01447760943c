/*
 * Reads an ICPC/Kattis problem.yaml, and the output_validator_flags of a testdata.yaml, with
 * yaml-cpp, and answers from the result what kind of problem the package holds. The helpers in the
 * anonymous namespace turn nodes into trimmed QStrings, word lists and a language-to-name map.
 * parse fills only the fields whose keys are present, so absent keys keep the struct's defaults
 * and its optionals stay empty. Every yaml-cpp call runs inside guarded, which turns the library's
 * exceptions into a false return with a file:line:column error. The predicates accept either the
 * legacy validation string or the newer type list.
 */
#include "kattismetadata.h"

#include "packagefiles.h"

#include <QRegularExpression>

#include <yaml-cpp/yaml.h>

namespace {

QString text(const YAML::Node& node)
{
    return QString::fromStdString(node.as<std::string>()).trimmed();
}

// A scalar split at blanks, or a sequence of scalars.
QStringList words(const YAML::Node& node)
{
    QStringList result;
    if (node.IsSequence()) {
        for (const YAML::Node& item : node)
            result.append(text(item));
    } else if (node.IsScalar()) {
        // An empty scalar gives an empty list because SkipEmptyParts drops the empty piece. For
        // example, "pass-fail  interactive" gives [pass-fail, interactive]. Maps and null nodes
        // also give an empty list.
        result = text(node).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }
    return result;
}

QString located(const QString& file, const YAML::Mark& mark, const std::string& message)
{
    if (mark.is_null())
        return QStringLiteral("%1: %2").arg(file, QString::fromStdString(message));
    return QStringLiteral("%1:%2:%3: %4")
        .arg(file)
        .arg(mark.line + 1)
        .arg(mark.column + 1)
        .arg(QString::fromStdString(message));
}

void readNames(const YAML::Node& name, KattisMetadata* metadata)
{
    if (name.IsScalar()) {
        // A plain-string name is stored under the empty key, which KattisReader::title tries after
        // its language keys.
        metadata->names.insert(QString(), text(name));
        return;
    }
    if (name.IsMap()) {
        // A map gives one entry per language key, and QMap::insert keeps the last of repeated
        // keys. Other node kinds leave names empty.
        for (const auto& entry : name)
            metadata->names.insert(text(entry.first), text(entry.second));
    }
}

void readLimits(const YAML::Node& limits, KattisMetadata* metadata)
{
    if (!limits.IsMap())
        return;
    // Each limit is converted only when its key is present. A value that does not convert, such as
    // time_limit: fast, throws, and guarded reports it.
    if (limits["time_limit"])
        metadata->timeLimitSeconds = limits["time_limit"].as<double>();
    if (limits["memory"])
        metadata->memoryMib = limits["memory"].as<int>();
    if (limits["validation_passes"])
        metadata->validationPasses = limits["validation_passes"].as<int>();
}

KattisMetadata parse(const YAML::Node& root)
{
    KattisMetadata metadata;
    // An empty file, or a root that is a list or a scalar, yields default metadata rather than an
    // error.
    if (!root.IsMap())
        return metadata;
    if (root["name"])
        readNames(root["name"], &metadata);
    if (root["validation"])
        metadata.validation = text(root["validation"]);
    if (root["type"])
        metadata.types = words(root["type"]);
    if (root["validator_flags"])
        metadata.validatorFlags = words(root["validator_flags"]);
    if (root["limits"])
        readLimits(root["limits"], &metadata);
    return metadata;
}

// Runs a yaml-cpp reading step: yaml-cpp reports every problem by
// exception, which stops here and becomes a message with file and line.
template<typename Step>
bool guarded(const QString& file, Step step, QString* error)
{
    try {
        step();
        return true;
    } catch (const YAML::Exception& e) {
        *error = located(file, e.mark, e.msg);
    } catch (const std::exception& e) {
        *error = QStringLiteral("%1: %2").arg(file, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace

bool KattisMetadata::isInteractive() const
{
    // validation is tested for a substring, so "custom interactive" matches. types must contain
    // the exact word.
    return validation.contains(QLatin1String("interactive"))
           || types.contains(QStringLiteral("interactive"));
}

bool KattisMetadata::isMultiPass() const
{
    return validation.contains(QLatin1String("multi-pass"))
           || types.contains(QStringLiteral("multi-pass"));
}

bool KattisMetadata::isScoring() const
{
    return validation.contains(QLatin1String("score")) || types.contains(QStringLiteral("scoring"));
}

bool KattisMetadata::hasCustomValidator() const
{
    // This checks only the legacy key. A newer package leaves validation empty, and KattisReader
    // then decides from the presence of output_validator/.
    return validation.startsWith(QLatin1String("custom"));
}

bool KattisYaml::readMetadata(const PackageDir& dir, KattisMetadata* metadata, QString* error)
{
    QString content;
    // readText fills error itself on failure, so its message passes through unchanged.
    if (!dir.readText(QStringLiteral("problem.yaml"), &content, error))
        return false;
    return guarded(
        dir.display(QStringLiteral("problem.yaml")),
        [&] { *metadata = parse(YAML::Load(content.toStdString())); }, error);
}

bool KattisYaml::readOutputValidatorFlags(const PackageDir& dir, const QString& relative,
                                          QStringList* flags, QString* error)
{
    QString content;
    // The list is cleared first, so the caller sees an empty list on every failure and when the
    // key is absent.
    flags->clear();
    if (!dir.readText(relative, &content, error))
        return false;
    return guarded(
        dir.display(relative),
        [&] {
            const YAML::Node root = YAML::Load(content.toStdString());
            // An empty testdata.yaml, or one without the key, is not an error; flags simply stays
            // empty.
            if (root.IsMap() && root["output_validator_flags"])
                *flags = words(root["output_validator_flags"]);
        },
        error);
}
