#ifndef JUDGECTL_PACKAGEFILES_H
#define JUDGECTL_PACKAGEFILES_H

#include "htmlfragment.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(const QByteArray& bytes);

// A problem package on disk (a folder given by the organiser, or a zip
// unpacked into a temporary folder), read by paths relative to its root.
// Messages name files the way the organiser knows them: the path they gave
// followed by the file's path inside the package.
class PackageDir
{
public:
    PackageDir(const QString& root, const QString& displayRoot);

    QString absolute(const QString& relative) const;
    QString display(const QString& relative) const;
    bool isFile(const QString& relative) const;
    bool isDir(const QString& relative) const;

    bool readBytes(const QString& relative, QByteArray* bytes, QString* error) const;
    // UTF-8 text without a leading byte order mark; refuses other encodings.
    bool readText(const QString& relative, QString* text, QString* error) const;

    // Every regular file below a folder, as paths relative to the package
    // root, in name order; empty for a missing folder.
    QStringList filesBelow(const QString& relativeDir) const;
    // The tests below a folder: each NAME.in with its NAME.ans, as NAME
    // relative to the folder, in plain name order. An input without its
    // answer is an error; an answer without input only a warning.
    bool testStems(const QString& relativeDir, QStringList* stems, QStringList* warnings,
                   QString* error) const;

    // Resolves the images of a statement file in `baseDir` to data: URIs;
    // inline and remote images stay as they are.
    HtmlFragment::ImageResolver imageResolver(const QString& baseDir,
                                              const QString& statementFile) const;

private:
    bool readImage(const QString& baseDir, const QString& statementFile, const QString& src,
                   QString* uri, QString* error) const;

    QString m_root;
    QString m_displayRoot;
};

#endif // JUDGECTL_PACKAGEFILES_H
