#ifndef JUDGED_SAFEFILE_H
#define JUDGED_SAFEFILE_H

#include <QByteArray>
#include <QString>

// Host-side access to files a contestant's program may have tampered with:
// its output could have been replaced by a link to a file it could not read
// itself, or by a pipe that blocks a reader forever. Only regular files are
// read, links are never followed, and sizes are capped.
namespace SafeFile {

// Reads a regular file of at most maxBytes; false with a reason otherwise.
bool readRegular(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error);

// Reads at most maxBytes from the start of a regular file; *truncated
// tells whether more was there.
bool readHead(const QString& path, qint64 maxBytes, QByteArray* bytes, bool* truncated,
              QString* error);

// Moves a regular file (never a link, a pipe or a directory) to a new path
// on the same file system, replacing what is there.
bool moveRegular(const QString& from, const QString& to, QString* error);

// Writes a new file with the given bytes and mode, replacing an old one.
bool write(const QString& path, const QByteArray& bytes, int mode, QString* error);

// Copies a regular file, keeping its executable bit.
bool copyRegular(const QString& from, const QString& to, QString* error);

} // namespace SafeFile

#endif // JUDGED_SAFEFILE_H
