#ifndef JUDGECORE_ARCHIVEREADER_H
#define JUDGECORE_ARCHIVEREADER_H

#include <QByteArray>
#include <QString>

#include <memory>

struct archive;

// Reads the entries of a zip (or tar) archive one after another, from a
// file or from memory, through libarchive. Archives come from outside
// (problem packages downloaded by an organiser), so every entry name is
// checked: only plain relative paths of regular files and directories pass,
// and the total of uncompressed bytes is capped against archive bombs.
class ArchiveReader
{
public:
    struct Entry
    {
        QString path; // relative, "/"-separated, no "." or ".." parts
        bool isDirectory = false;
        qint64 size = -1; // as the archive announces it; -1 when unknown
    };

    explicit ArchiveReader(qint64 maxTotalBytes = qint64(4) << 30);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    bool openFile(const QString& path);
    // The bytes must outlive the reader.
    bool openMemory(const QByteArray& bytes);

    // Moves to the next entry; false at the end or on an error (see error()).
    bool next(Entry* entry);
    // The current entry's content, at most maxBytes (more is an error).
    bool readData(QByteArray* data, qint64 maxBytes);
    // Streams the current entry into a new file (never following links).
    bool writeDataTo(const QString& filePath);

    QString error() const { return m_error; }
    bool atEnd() const { return m_atEnd; }

    // A relative path with "/" separators and nothing that climbs out.
    static bool isSafeRelativePath(const QString& path);

private:
    bool prepare();
    bool fail(const QString& message);
    bool countBytes(qint64 bytes);

    struct ArchiveDeleter
    {
        void operator()(archive* a) const;
    };
    std::unique_ptr<archive, ArchiveDeleter> m_archive;
    const qint64 m_maxTotalBytes;
    qint64 m_totalBytes = 0;
    QString m_error;
    bool m_atEnd = false;
};

#endif // JUDGECORE_ARCHIVEREADER_H
