#ifndef JUDGED_SAFEFILE_H
#define JUDGED_SAFEFILE_H

#include <QByteArray>
#include <QString>

// The judge's own files on the host (the cache, the work directories):
// only regular files are read, links are never followed, sizes are capped,
// and new files get exactly the mode asked for, whatever the umask.
// Files a sandboxed program wrote are read through the Sandbox instead.
namespace SafeFile {

// Reads a regular file of at most maxBytes; false with a reason otherwise.
bool readRegular(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error);

// Writes a new file with the given bytes and mode, replacing an old one.
bool write(const QString& path, const QByteArray& bytes, int mode, QString* error);

} // namespace SafeFile

#endif // JUDGED_SAFEFILE_H
