/*
 * Unpacks a problem's test data blob into a cache keyed by the blob's SHA-256 and hands back the
 * version's paths and manifest. prepare() reuses a published directory through load(); otherwise
 * stage() extracts the archive into the caller's staging directory, sorts inputs, answers and
 * checker files apart and writes the manifest. The optional finisher then completes the staged
 * copy, permissions are set for the sandbox group, and one rename publishes it. load() touches the
 * directory on each use, and prune() reads that time to remove versions left untouched.
 */
#include "testdatacache.h"

#include "safefile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QString manifestFile = QStringLiteral("manifest.json");
const QString rawDir = QStringLiteral("raw");
// Every checker source named in the manifest must lie under this archive path; stage() refuses any
// other, since only raw/checker is moved into the version.
const QString checkerPrefix = QStringLiteral("checker/");

// Stores the message when the caller asked for one and returns false, so a failing step can be
// returned in one statement.
bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// Creates the target's parent directory first, then moves the file; false when either step fails.
bool renameInto(const QString& from, const QString& to)
{
    if (!QDir().mkpath(QFileInfo(to).path()))
        return false;
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Sandboxed programs run as another user: as root, the cache gives
// everything the sandbox's group, which must read it whatever the judge's
// umask (the cache directory itself keeps everyone else out); only the
// checker program stays runnable.
void makeReadableBySandbox(const QString& directory)
{
    ::chmod(QFile::encodeName(directory).constData(), 0750);
    // Walks every entry below the directory, hidden ones included; symbolic links are skipped
    // because chmod would change the file they point to instead.
    QDirIterator it(directory, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        // Directories and files the owner can execute get 0750, so the group may enter or run
        // them; everything else gets 0640, e.g. an input written as 0600 becomes group-readable
        // 0640.
        const bool runnable = info.isDir() || (info.permissions() & QFile::ExeOwner);
        ::chmod(QFile::encodeName(path).constData(), runnable ? 0750 : 0640);
    }
}

} // namespace

QString TestDataCache::Version::inputsDir() const
{
    return directory + QStringLiteral("/inputs");
}

QString TestDataCache::Version::answersDir() const
{
    return directory + QStringLiteral("/answers");
}

QString TestDataCache::Version::checkerDir() const
{
    return directory + QStringLiteral("/checker");
}

QString TestDataCache::Version::checkerProgramDir() const
{
    return directory + QStringLiteral("/checker-program");
}

// A test named "sample1" maps to <directory>/inputs/sample1.in; answerPath mirrors it with
// answers/ and .ans.
QString TestDataCache::Version::inputPath(const QString& testName) const
{
    return inputsDir() + QLatin1Char('/') + testName + QStringLiteral(".in");
}

QString TestDataCache::Version::answerPath(const QString& testName) const
{
    return answersDir() + QLatin1Char('/') + testName + QStringLiteral(".ans");
}

TestDataCache::TestDataCache(const QString& root)
    : m_root(root)
{
}

QString TestDataCache::versionKey(const QByteArray& blob)
{
    // The 64-character hex digest of the whole blob, so identical blobs share one directory and
    // any change to the data gives a new one.
    return QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toHex());
}

bool TestDataCache::prepare(const QByteArray& blob, const QString& stagingDir,
                            const Finisher& finish, Version* version, QString* error)
{
    const QString directory = m_root + QLatin1Char('/') + versionKey(blob);
    // An existing directory is taken as complete, since a version only appears through the rename
    // below.
    if (QFileInfo::exists(directory))
        return load(directory, version, error);
    // Clears whatever an earlier attempt left in the staging directory before extracting into it.
    QDir(stagingDir).removeRecursively();
    Version staged;
    // On a staging or finisher failure the partial copy is removed; the error message comes from
    // the step that failed.
    if (!stage(blob, stagingDir, &staged, error) || (finish && !finish(staged, error))) {
        QDir(stagingDir).removeRecursively();
        return false;
    }
    // Permissions are set before publishing, so the version never appears with the wrong modes.
    makeReadableBySandbox(stagingDir);
    if (!QDir().mkpath(m_root))
        return fail(error, QStringLiteral("cannot create the cache directory %1").arg(m_root));
    // Renaming a directory onto a missing path is atomic; onto an existing non-empty directory it
    // fails, which is the lost race handled next.
    const bool published = std::rename(QFile::encodeName(stagingDir).constData(),
                                       QFile::encodeName(directory).constData())
                           == 0;
    if (!published) {
        // Another worker published the same version first.
        QDir(stagingDir).removeRecursively();
        // Only when the target is still missing is the failure real; otherwise the other worker's
        // copy is loaded.
        if (!QFileInfo::exists(directory))
            return fail(error, QStringLiteral("cannot publish test data in %1").arg(directory));
    }
    return load(directory, version, error);
}

bool TestDataCache::load(const QString& directory, Version* version, QString* error) const
{
    // Marks the version as in use, for prune().
    ::utimensat(AT_FDCWD, QFile::encodeName(directory).constData(), nullptr, 0);
    QByteArray json;
    // The manifest is read with a 16 MiB cap (16 << 20 bytes); a manifest that cannot be read
    // within it makes the load fail with SafeFile's message.
    if (!SafeFile::readRegular(directory + QLatin1Char('/') + manifestFile, 16 << 20, &json, error))
        return false;
    Version loaded;
    loaded.directory = directory;
    if (!TestDataManifest::fromJson(json, &loaded.manifest, error))
        return false;
    *version = loaded;
    return true;
}

int TestDataCache::prune(int unusedDays) const
{
    // With unusedDays 30, a version directory last modified more than 30 days ago is removed;
    // load() resets that time on every use.
    const QDateTime threshold = QDateTime::currentDateTimeUtc().addDays(-unusedDays);
    int removed = 0;
    const QDir root(m_root);
    for (const QFileInfo& entry : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Only directories removed in full are counted.
        if (entry.lastModified().toUTC() < threshold && QDir(entry.filePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

bool TestDataCache::stage(const QByteArray& blob, const QString& staging, Version* version,
                          QString* error) const
{
    // Extracts into raw/ first, then moves each test's files and the checker into their places and
    // deletes raw/, so anything else the archive held is dropped.
    const QString raw = staging + QLatin1Char('/') + rawDir;
    if (!QDir().mkpath(raw))
        return fail(error, QStringLiteral("cannot create %1").arg(raw));
    Version staged;
    staged.directory = staging;
    if (!TestDataArchive::extract(blob, raw, &staged.manifest, error))
        return false;
    // A version with no tests is refused before any file is moved.
    if (staged.manifest.tests.isEmpty())
        return fail(error, QStringLiteral("the test data holds no tests"));
    const CheckerSpec& checker = staged.manifest.checker;
    if (!checker.source.isEmpty() && !checker.source.startsWith(checkerPrefix))
        return fail(
            error,
            QStringLiteral("the checker's source %1 is not under checker/").arg(checker.source));
    QDir().mkpath(staged.inputsDir());
    QDir().mkpath(staged.answersDir());
    // Each test needs both its input and its answer in the archive; the first one missing fails
    // the whole stage with that test's name.
    for (const TestCase& test : qAsConst(staged.manifest.tests)) {
        if (!renameInto(raw + QLatin1Char('/') + TestDataArchive::inputPath(test.name),
                        staged.inputPath(test.name))
            || !renameInto(raw + QLatin1Char('/') + TestDataArchive::answerPath(test.name),
                           staged.answerPath(test.name)))
            return fail(error, QStringLiteral("cannot unpack test %1").arg(test.name));
    }
    // The checker directory is optional; when present it is moved whole.
    if (QFileInfo::exists(raw + QStringLiteral("/checker"))
        && !renameInto(raw + QStringLiteral("/checker"), staged.checkerDir()))
        return fail(error, QStringLiteral("cannot unpack the checker"));
    QDir(raw).removeRecursively();
    // The manifest is written last, from the parsed copy, after every file is in place.
    if (!SafeFile::write(staging + QLatin1Char('/') + manifestFile, staged.manifest.toJson(), 0644,
                         error))
        return false;
    *version = staged;
    return true;
}
