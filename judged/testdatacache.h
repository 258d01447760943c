#ifndef JUDGED_TESTDATACACHE_H
#define JUDGED_TESTDATACACHE_H

#include "testdataarchive.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The unpacked test data of every problem version the judge has met, one
// directory per version, named by the SHA-256 of the problem's data blob:
//
//   <root>/<sha256>/manifest.json     the archive's manifest
//   <root>/<sha256>/inputs/<name>.in  what contestants' programs may see
//   <root>/<sha256>/answers/<name>.ans
//   <root>/<sha256>/checker/...       the checker's files, when it has one
//   <root>/<sha256>/checker-program/  the checker as built by the judge
//
// Inputs and answers live apart so that a contestant's sandbox can be shown
// the inputs alone. A version is built in a private staging directory and
// published by one rename, so workers and judge processes that share the
// root see a version completely or not at all; when two build the same
// version at once, the first rename wins and the other discards its copy.
// Every use touches the version's directory, so versions nobody has used
// for long can be pruned.
class TestDataCache
{
public:
    struct Version
    {
        QString directory;
        TestDataManifest manifest;

        QString inputsDir() const;
        QString answersDir() const;
        QString checkerDir() const;
        QString checkerProgramDir() const;
        QString inputPath(const QString& testName) const;
        QString answerPath(const QString& testName) const;
    };

    // Completes a staged version before it is published (builds the
    // checker); false with a message when the version cannot be used.
    using Finisher = std::function<bool(const Version& staged, QString* error)>;

    explicit TestDataCache(const QString& root);

    // The version of this blob, unpacked (into stagingDir, a directory of
    // the caller's on the same file system as the root) when it is new.
    bool prepare(const QByteArray& blob, const QString& stagingDir, const Finisher& finish,
                 Version* version, QString* error);

    static QString versionKey(const QByteArray& blob);

    // Removes the versions unused for that many days; the number removed.
    int prune(int unusedDays) const;

private:
    bool load(const QString& directory, Version* version, QString* error) const;
    bool stage(const QByteArray& blob, const QString& staging, Version* version,
               QString* error) const;

    QString m_root;
};

#endif // JUDGED_TESTDATACACHE_H
