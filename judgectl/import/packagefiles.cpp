/*
 * Gives file access to a package by paths relative to its root, with every message naming the file
 * through display() as the organiser knows it. readText builds on readBytes, testStems on
 * filesBelow, and the image resolver turns a statement's image references into data: URIs,
 * refusing paths that leave the package, missing files and types browsers do not show. The root is
 * made absolute once in the constructor and never changes.
 */
#include "packagefiles.h"

#include "archivereader.h"
#include "datauri.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextCodec>
#include <QUrl>

bool isValidUtf8(const QByteArray& bytes)
{
    // The converter state counts invalid sequences and bytes left of an incomplete final sequence;
    // both must be zero, so a file cut inside a character fails.
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

PackageDir::PackageDir(const QString& root, const QString& displayRoot)
    : m_root(QDir(root).absolutePath()),
      m_displayRoot(displayRoot)
{
    // Trailing slashes are dropped so display() never doubles one: "pkg/" with "a.in" shows as
    // "pkg/a.in"; a lone "/" is kept.
    while (m_displayRoot.size() > 1 && m_displayRoot.endsWith(QLatin1Char('/')))
        m_displayRoot.chop(1);
}

QString PackageDir::absolute(const QString& relative) const
{
    // An empty path names the root itself, as display(QString()) does for messages.
    return relative.isEmpty() ? m_root : m_root + QLatin1Char('/') + relative;
}

QString PackageDir::display(const QString& relative) const
{
    return relative.isEmpty() ? m_displayRoot : m_displayRoot + QLatin1Char('/') + relative;
}

bool PackageDir::isFile(const QString& relative) const
{
    return QFileInfo(absolute(relative)).isFile();
}

bool PackageDir::isDir(const QString& relative) const
{
    return QFileInfo(absolute(relative)).isDir();
}

bool PackageDir::readBytes(const QString& relative, QByteArray* bytes, QString* error) const
{
    QFile file(absolute(relative));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: cannot read: %2").arg(display(relative), file.errorString());
        return false;
    }
    *bytes = file.readAll();
    return true;
}

bool PackageDir::readText(const QString& relative, QString* text, QString* error) const
{
    QByteArray bytes;
    if (!readBytes(relative, &bytes, error))
        return false;
    // A UTF-8 byte order mark is dropped before the check, so it never reaches the text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (!isValidUtf8(bytes)) {
        *error = QStringLiteral("%1: not UTF-8 text").arg(display(relative));
        return false;
    }
    *text = QString::fromUtf8(bytes);
    return true;
}

QStringList PackageDir::filesBelow(const QString& relativeDir) const
{
    QStringList files;
    const QString base = absolute(relativeDir);
    if (!QFileInfo(base).isDir())
        return files;
    // Hidden files are included; QDir::Files lists no folders.
    QDirIterator it(base, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir root(m_root);
    while (it.hasNext())
        files.append(root.relativeFilePath(it.next()));
    // Plain string order, so "10.in" sorts before "2.in".
    files.sort();
    return files;
}

bool PackageDir::testStems(const QString& relativeDir, QStringList* stems, QStringList* warnings,
                           QString* error) const
{
    const QString prefix = relativeDir + QLatin1Char('/');
    QSet<QString> answers;
    QStringList inputs;
    for (const QString& file : filesBelow(relativeDir)) {
        // Strips the folder prefix to get the name inside it: "tests/group1/01.in" gives stem
        // "group1/01".
        const QString below = file.mid(prefix.size());
        if (below.endsWith(QLatin1String(".in")))
            inputs.append(below.chopped(3));
        else if (below.endsWith(QLatin1String(".ans")))
            answers.insert(below.chopped(4));
    }
    stems->clear();
    for (const QString& stem : qAsConst(inputs)) {
        // Inputs are checked in name order, so the error names the first input without an answer.
        if (!answers.contains(stem)) {
            *error = QStringLiteral("%1: the test has no answer file %2")
                         .arg(display(prefix + stem + QLatin1String(".in")),
                              stem + QLatin1String(".ans"));
            return false;
        }
        if (!ArchiveReader::isSafeRelativePath(stem)) {
            *error = QStringLiteral("%1: unusable test name").arg(display(prefix + stem));
            return false;
        }
        // Each matched answer is removed, so the answers left afterwards have no input.
        answers.remove(stem);
        stems->append(stem);
    }
    for (const QString& orphan : qAsConst(answers))
        warnings->append(QStringLiteral("%1: an answer without input, ignored")
                             .arg(display(prefix + orphan + QLatin1String(".ans"))));
    return true;
}

HtmlFragment::ImageResolver PackageDir::imageResolver(const QString& baseDir,
                                                      const QString& statementFile) const
{
    // The resolver captures this as a pointer, so it must not be called after the PackageDir is
    // gone.
    return [this, baseDir, statementFile](const QString& src, QString* uri, QString* error) {
        return readImage(baseDir, statementFile, src, uri, error);
    };
}

bool PackageDir::readImage(const QString& baseDir, const QString& statementFile, const QString& src,
                           QString* uri, QString* error) const
{
    uri->clear();
    // An empty, inline or remote source yields an empty uri and success, leaving the reference as
    // it is.
    if (src.isEmpty() || DataUri::isInline(src) || DataUri::isRemote(src))
        return true;
    // Query and fragment are cut off and percent escapes decoded, so "a%20b.png?x#y" reads the
    // file "a b.png".
    QString path = QUrl::fromPercentEncoding(
        src.section(QLatin1Char('#'), 0, 0).section(QLatin1Char('?'), 0, 0).toUtf8());
    // A path from the root ("/images/a.png") is taken from the package's root.
    if (path.startsWith(QLatin1Char('/')))
        path = QDir::cleanPath(path.mid(1));
    else
        path = QDir::cleanPath(baseDir.isEmpty() ? path : baseDir + QLatin1Char('/') + path);
    // cleanPath has already resolved ".." steps, so the check sees the path the file would
    // actually be read from.
    if (!ArchiveReader::isSafeRelativePath(path)) {
        *error = QStringLiteral("%1: the image \"%2\" lies outside the package")
                     .arg(display(statementFile), src);
        return false;
    }
    QByteArray bytes;
    if (!isFile(path)) {
        *error = QStringLiteral("%1: the image \"%2\" is missing").arg(display(statementFile), src);
        return false;
    }
    if (!readBytes(path, &bytes, error))
        return false;
    // The type is judged from the bytes and the path; an empty type fails the whole statement.
    const QString type = DataUri::imageType(bytes, path);
    if (type.isEmpty()) {
        *error = QStringLiteral("%1: \"%2\" is not an image type browsers show")
                     .arg(display(statementFile), src);
        return false;
    }
    *uri = DataUri::make(bytes, type);
    return true;
}
