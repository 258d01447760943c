/*
 * Reads an archive's entries through a libarchive handle. openFile or openMemory calls prepare for
 * a fresh handle that reads zip, tar and gzip. next then steps through the headers and rejects
 * unsafe names and anything but files and directories, and readData or writeDataTo consume the
 * current entry's content. Both content readers add to one byte total kept for the whole reader,
 * so the cap covers all entries together. Every failure goes through fail, which stores the
 * message for error() and returns false, so callers can return its result directly.
 */
#include "archivereader.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void ArchiveReader::ArchiveDeleter::operator()(archive* a) const
{
    archive_read_free(a);
}

ArchiveReader::ArchiveReader(qint64 maxTotalBytes)
    : m_maxTotalBytes(maxTotalBytes)
{
}

ArchiveReader::~ArchiveReader() = default;

bool ArchiveReader::prepare()
{
    // reset frees any handle from an earlier open before the new one takes its place.
    m_archive.reset(archive_read_new());
    if (!m_archive)
        return fail(QStringLiteral("out of memory"));
    archive_read_support_format_zip(m_archive.get());
    archive_read_support_format_tar(m_archive.get());
    archive_read_support_filter_gzip(m_archive.get());
    return true;
}

bool ArchiveReader::openFile(const QString& path)
{
    if (!prepare())
        return false;
    const QByteArray name = QFile::encodeName(path);
    // Reads the file in 64 KiB blocks.
    if (archive_read_open_filename(m_archive.get(), name.constData(), 64 * 1024) != ARCHIVE_OK)
        return fail(QString::fromLocal8Bit(archive_error_string(m_archive.get())));
    return true;
}

bool ArchiveReader::openMemory(const QByteArray& bytes)
{
    if (!prepare())
        return false;
    if (archive_read_open_memory(m_archive.get(), bytes.constData(), size_t(bytes.size()))
        != ARCHIVE_OK)
        return fail(QString::fromLocal8Bit(archive_error_string(m_archive.get())));
    return true;
}

bool ArchiveReader::isSafeRelativePath(const QString& path)
{
    // Control characters are rejected too, including tab and newline. "a//b" passes because empty
    // parts are skipped, while "a/../b" fails.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const QString& part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

bool ArchiveReader::next(Entry* entry)
{
    if (!m_archive || m_atEnd)
        return false;
    archive_entry* current = nullptr;
    const int status = archive_read_next_header(m_archive.get(), &current);
    if (status == ARCHIVE_EOF) {
        m_atEnd = true;
        return false;
    }
    // ARCHIVE_WARN and the statuses above it go on; only ARCHIVE_FAILED and ARCHIVE_FATAL end
    // here.
    if (status < ARCHIVE_WARN)
        return fail(QString::fromLocal8Bit(archive_error_string(m_archive.get())));
    // Prefers the UTF-8 name and falls back to the raw one. With neither, the path is empty and
    // fails the safety check.
    const char* rawName = archive_entry_pathname_utf8(current);
    if (!rawName)
        rawName = archive_entry_pathname(current);
    QString path = QString::fromUtf8(rawName ? rawName : "");
    // "././a" becomes "a"; a lone "./" becomes empty and is rejected.
    while (path.startsWith(QLatin1String("./")))
        path.remove(0, 2);
    const mode_t type = archive_entry_filetype(current);
    entry->isDirectory = type == AE_IFDIR;
    if (entry->isDirectory && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // The name is checked before the type, so a link with an unsafe name is reported for its name.
    if (!isSafeRelativePath(path))
        return fail(QStringLiteral("unsafe entry name \"%1\"").arg(path));
    if (type != AE_IFREG && type != AE_IFDIR)
        return fail(QStringLiteral("entry \"%1\" is not a plain file or directory").arg(path));
    entry->path = path;
    entry->size = archive_entry_size_is_set(current) ? archive_entry_size(current) : -1;
    return true;
}

bool ArchiveReader::countBytes(qint64 bytes)
{
    m_totalBytes += bytes;
    // The total counts every entry read so far. For example, with a 100-byte cap, entries of 60
    // and 50 bytes fail on the second.
    if (m_totalBytes > m_maxTotalBytes)
        return fail(QStringLiteral("archive unpacks to more than %1 bytes").arg(m_maxTotalBytes));
    return true;
}

bool ArchiveReader::readData(QByteArray* data, qint64 maxBytes)
{
    // On failure, data keeps the chunks appended before the failing one.
    data->clear();
    char buffer[64 * 1024];
    for (;;) {
        const la_ssize_t n = archive_read_data(m_archive.get(), buffer, sizeof buffer);
        if (n < 0)
            return fail(QString::fromLocal8Bit(archive_error_string(m_archive.get())));
        if (n == 0)
            return true;
        // Checked before countBytes, so a chunk that makes the entry too large is not added to the
        // total.
        if (data->size() + n > maxBytes)
            return fail(QStringLiteral("entry larger than %1 bytes").arg(maxBytes));
        if (!countBytes(n))
            return false;
        data->append(buffer, int(n));
    }
}

bool ArchiveReader::writeDataTo(const QString& filePath)
{
    const QByteArray name = QFile::encodeName(filePath);
    // O_EXCL fails when the file already exists, and O_NOFOLLOW refuses a symbolic link as the
    // last path component.
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(QStringLiteral("cannot create %1").arg(filePath));
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        const la_ssize_t n = archive_read_data(m_archive.get(), buffer, sizeof buffer);
        if (n < 0) {
            ok = fail(QString::fromLocal8Bit(archive_error_string(m_archive.get())));
            break;
        }
        if (n == 0)
            break;
        if (!countBytes(n)) {
            ok = false;
            break;
        }
        // write may take fewer bytes than asked, so this loop continues from done until the whole
        // chunk is written.
        for (la_ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer + done, size_t(n - done));
            if (w < 0) {
                ok = fail(QStringLiteral("cannot write %1").arg(filePath));
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    // A close error only becomes the message when nothing failed earlier, so the first failure's
    // message is kept.
    if (::close(fd) != 0 && ok)
        ok = fail(QStringLiteral("cannot write %1").arg(filePath));
    return ok;
}

bool ArchiveReader::fail(const QString& message)
{
    m_error = message;
    return false;
}
