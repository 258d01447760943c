/*
 * Detaches whatever is mounted at or below a directory and then deletes the directory tree.
 * mountsBelow reads the kernel's mount table for the current process, unescapes each mount point,
 * and orders the points deepest first. remove first cleans the path into an absolute one, so that
 * it compares with the table's absolute mount points.
 */
#include "worktree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <sys/mount.h>

namespace {

// Mount points in /proc/self/mountinfo write blanks, tabs, newlines and
// backslashes as \ooo.
QString unescape(const QByteArray& field)
{
    QByteArray bytes;
    for (int i = 0; i < field.size(); ++i) {
        // Only a backslash followed by three octal digits is decoded; any other backslash is
        // copied as it stands.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                bytes.append(char(value));
                i += 3;
                continue;
            }
        }
        bytes.append(field.at(i));
    }
    return QFile::decodeName(bytes);
}

QStringList mountsBelow(const QString& directory)
{
    QStringList found;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return found;
    const QString prefix = directory + QLatin1Char('/');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The fifth field is the mount point; shorter lines, such as the empty one after the final
        // newline, are skipped.
        if (fields.size() < 5)
            continue;
        const QString point = unescape(fields.at(4));
        // The prefix ends with '/', so a mount at /work/ab is not taken for one below /work/a.
        if (point == directory || point.startsWith(prefix))
            found.append(point);
    }
    // Deepest first, so no mount hides another.
    std::sort(found.begin(), found.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return found;
}

} // namespace

namespace WorkTree {

bool remove(const QString& directory)
{
    const QString path = QDir::cleanPath(QDir(directory).absolutePath());
    if (!QFileInfo::exists(path))
        return true;
    for (const QString& point : mountsBelow(path))
        ::umount2(QFile::encodeName(point).constData(), MNT_DETACH);
    return QDir(path).removeRecursively();
}

} // namespace WorkTree
