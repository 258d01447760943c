#ifndef JUDGECTL_KATTISREADER_H
#define JUDGECTL_KATTISREADER_H

#include "importedproblem.h"

#include <QString>
#include <QStringList>

class PackageDir;
struct KattisMetadata;

// Reads a problem package in the ICPC/Kattis format (legacy and newer
// versions): problem.yaml, the statement (kattisstatement.h), the tests of
// data/sample and data/secret (samples first, then the secret tests in
// path order, groups included), and either the default output validator
// with its flags or a custom output validator's source.
//
// The time limit comes from .timelimit (seconds), else limits.time_limit;
// a package with neither gets ImportDefaults::timeLimitMs unless the
// command line gives one. The memory limit comes from limits.memory (MiB),
// else kattisMemoryMb, the format's usual default.
class KattisReader
{
public:
    static constexpr int kattisMemoryMb = 1024;

    // language: the statement language wanted, empty for the usual order
    // (KattisStatement).
    KattisReader(const PackageDir& dir, const QString& shortName, const QString& language,
                 QStringList* warnings);

    static bool recognises(const PackageDir& dir);
    bool read(ImportedProblem* problem, QString* error) const;

private:
    bool readTests(ImportedProblem* problem, QString* error) const;
    bool addTests(const QString& folder, bool sample, ImportedProblem* problem,
                  QString* error) const;
    bool readChecker(const KattisMetadata& metadata, ImportedProblem* problem,
                     QString* error) const;
    bool readValidatorFlags(QStringList* flags, QString* error) const;
    bool readValidator(const KattisMetadata& metadata, const QStringList& flags,
                       ImportedProblem* problem, QString* error) const;
    QString validatorRoot(QString* error) const;
    bool readLimits(const KattisMetadata& metadata, ImportedProblem* problem, QString* error) const;
    QString title(const KattisMetadata& metadata, const QString& language,
                  const QString& latexTitle) const;
    void reportUnused() const;

    const PackageDir& m_dir;
    QString m_shortName;
    QString m_language;
    QStringList* m_warnings;
};

#endif // JUDGECTL_KATTISREADER_H
