/*
 * Reads whatever a path holds into a list of imported problems. A folder goes to readFolder, which
 * lets OwnFormatReader try first and KattisReader second. A zip is unpacked into a temporary
 * folder, its package root is found, and that root is then read as a folder. Any other file is
 * read as FPS XML. Every reader writes to the shared warnings and error, and the unpacked files
 * last only as long as readZip runs.
 */
#include "problemsource.h"

#include "archivereader.h"
#include "fpsreader.h"
#include "kattisreader.h"
#include "ownformatreader.h"
#include "packagefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

bool isZip(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened, or is shorter than four bytes, fails the comparison and so is
    // not taken for a zip.
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("PK\x03\x04", 4);
}

bool unpack(const QString& zipPath, const QString& directory, QString* error)
{
    ArchiveReader reader;
    if (!reader.openFile(zipPath)) {
        *error = QStringLiteral("%1: %2").arg(zipPath, reader.error());
        return false;
    }
    const QDir target(directory);
    ArchiveReader::Entry entry;
    // next returns false both at the end and on a failure, so atEnd below tells the two apart.
    while (reader.next(&entry)) {
        const QString path = target.filePath(entry.path);
        // A file's parent folder is made before the file is written: "a/b/c.txt" first makes
        // "a/b". A file at the top gives the path ".", which mkpath accepts as it already exists.
        const bool ok = entry.isDirectory ? target.mkpath(entry.path)
                                          : target.mkpath(QFileInfo(entry.path).path())
                                                && reader.writeDataTo(path);
        if (!ok) {
            *error =
                QStringLiteral("%1: cannot unpack %2: %3").arg(zipPath, entry.path, reader.error());
            return false;
        }
    }
    if (!reader.atEnd()) {
        *error = QStringLiteral("%1: %2").arg(zipPath, reader.error());
        return false;
    }
    return true;
}

bool isPackageRoot(const QString& directory)
{
    return QFileInfo(QDir(directory).filePath(QStringLiteral("problem.ini"))).isFile()
           || QFileInfo(QDir(directory).filePath(QStringLiteral("problem.yaml"))).isFile();
}

// The package inside an unpacked zip: its root, or its one top folder.
QString packageFolder(const QString& directory)
{
    // An empty result means the unpacked folder itself is the root. It is also returned when no
    // single top folder qualifies, so the reader's error then names the zip itself.
    if (isPackageRoot(directory))
        return QString();
    const QDir dir(directory);
    QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Zips made on a Mac carry the file attributes in a folder of their own.
    folders.removeAll(QStringLiteral("__MACOSX"));
    const QStringList files = dir.entryList(QDir::Files);
    // The top folder is used only when it is the sole folder, there are no loose files, and it
    // holds problem.ini or problem.yaml. For example, "aplusb/problem.yaml" plus "__MACOSX/…"
    // gives "aplusb".
    if (folders.size() == 1 && files.isEmpty() && isPackageRoot(dir.filePath(folders.first())))
        return folders.first();
    return QString();
}

bool readFolder(const PackageDir& dir, const QString& shortName,
                const ProblemSource::Choices& choices, QList<ImportedProblem>* problems,
                QStringList* warnings, QString* error)
{
    ImportedProblem problem;
    bool ok = false;
    if (OwnFormatReader::recognises(dir))
        ok = OwnFormatReader(dir, choices.language, warnings).read(&problem, error);
    else if (KattisReader::recognises(dir))
        ok = KattisReader(dir, shortName, choices.language, warnings).read(&problem, error);
    else
        *error = QStringLiteral("%1: neither problem.ini (the problem folder format) nor "
                                "problem.yaml (an ICPC/Kattis package)")
                     .arg(dir.display(QString()));
    // Only a successful read appends, so a failed read leaves the list unchanged.
    if (ok)
        problems->append(problem);
    return ok;
}

bool readZip(const QString& path, const ProblemSource::Choices& choices,
             QList<ImportedProblem>* problems, QStringList* warnings, QString* error)
{
    // QTemporaryDir deletes the folder when it is destroyed, so the unpacked files are gone once
    // readZip returns.
    QTemporaryDir unpacked;
    if (!unpacked.isValid()) {
        *error = QStringLiteral("cannot make a temporary folder: %1").arg(unpacked.errorString());
        return false;
    }
    if (!unpack(path, unpacked.path(), error))
        return false;
    const QString inner = packageFolder(unpacked.path());
    // Messages name the zip rather than the temporary path, for example "contest.zip/aplusb".
    // Without an inner folder, the short name is the zip's complete base name: "a.b.zip" gives
    // "a.b".
    const QString root =
        inner.isEmpty() ? unpacked.path() : unpacked.path() + QLatin1Char('/') + inner;
    const QString display = inner.isEmpty() ? path : path + QLatin1Char('/') + inner;
    const QString shortName = inner.isEmpty() ? QFileInfo(path).completeBaseName() : inner;
    return readFolder(PackageDir(root, display), shortName, choices, problems, warnings, error);
}

} // namespace

bool ProblemSource::read(const QString& path, QList<ImportedProblem>* problems,
                         QStringList* warnings, QString* error)
{
    // A default Choices has an empty language, so the built-in language order decides.
    return read(path, Choices(), problems, warnings, error);
}

bool ProblemSource::read(const QString& path, const Choices& choices,
                         QList<ImportedProblem>* problems, QStringList* warnings, QString* error)
{
    const QFileInfo info(path);
    // The list is cleared before any branch, so after each call it holds only what this call read.
    problems->clear();
    // The absolute path is used so that "." is named after the folder it stands for.
    if (info.isDir())
        return readFolder(PackageDir(path, path), QDir(info.absoluteFilePath()).dirName(), choices,
                          problems, warnings, error);
    if (!info.exists()) {
        *error = QStringLiteral("%1 does not exist").arg(path);
        return false;
    }
    // The zip check looks at the content, not the extension, so a .kpp is unpacked as well.
    if (isZip(path))
        return readZip(path, choices, problems, warnings, error);
    // Any .xml file goes to FpsReader even when it is not recognised, so that reader reports what
    // is wrong with it.
    if (FpsReader::recognises(path)
        || info.suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0)
        return FpsReader(path, warnings).read(problems, error);
    *error = QStringLiteral("%1: not a problem folder, a zip of one, or an FPS XML file").arg(path);
    return false;
}
