#ifndef JUDGECTL_KATTISMETADATA_H
#define JUDGECTL_KATTISMETADATA_H

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class PackageDir;

// What the tool uses of an ICPC/Kattis package's problem.yaml, read with
// yaml-cpp. Both the legacy keys and those of the newer format versions
// are understood; everything else is ignored.
struct KattisMetadata
{
    QMap<QString, QString> names; // by language; "" for a name given as a plain string
    QString validation; // legacy "validation": "default", "custom", "custom interactive", ...
    QStringList types;  // newer "type": "pass-fail", "scoring", "interactive", ...
    QStringList validatorFlags;             // legacy "validator_flags"
    std::optional<double> timeLimitSeconds; // limits.time_limit
    std::optional<int> memoryMib;           // limits.memory
    std::optional<int> validationPasses;    // limits.validation_passes (multi-pass)

    // Legacy "custom interactive" / newer type "interactive".
    bool isInteractive() const;
    // Legacy "custom multi-pass" / newer type "multi-pass".
    bool isMultiPass() const;
    bool isScoring() const;
    bool hasCustomValidator() const;
};

namespace KattisYaml {

bool readMetadata(const PackageDir& dir, KattisMetadata* metadata, QString* error);
// "output_validator_flags" of a testdata.yaml; empty when the file has none.
bool readOutputValidatorFlags(const PackageDir& dir, const QString& relative, QStringList* flags,
                              QString* error);

} // namespace KattisYaml

#endif // JUDGECTL_KATTISMETADATA_H
