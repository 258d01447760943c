#ifndef JUDGED_SANDBOX_SCRATCHSPACE_H
#define JUDGED_SANDBOX_SCRATCHSPACE_H

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The scratch directory on the host side: the sandbox's /box.
//
// When judged runs as root it becomes a tmpfs of the configured size (and a
// bounded number of files), owned by the sandbox user, so that a program
// cannot fill the disk; otherwise it stays the directory it is. Every access
// goes through one descriptor of it and never follows a link the program
// may have left (FileTree).
class ScratchSpace
{
public:
    ScratchSpace(const QString& directory, quint64 limitBytes, uid_t userId, gid_t groupId);
    ~ScratchSpace();
    ScratchSpace(const ScratchSpace&) = delete;
    ScratchSpace& operator=(const ScratchSpace&) = delete;

    // Checks that the directory is empty and, with mountFileSystem, mounts
    // the tmpfs on it (replacing one a crashed judge left).
    bool prepare(bool mountFileSystem, QString* error);
    void release();

    bool clear(QString* error);
    QByteArray read(const QString& name, qint64 maxBytes, bool* ok, bool* complete) const;
    bool write(const QString& name, const QByteArray& data, bool executable, QString* error);
    bool makeDirectory(const QString& name, QString* error);
    bool exportFile(const QString& name, const QString& hostPath, qint64 maxBytes,
                    QString* error) const;
    // A regular file, or a directory with the regular files and directories
    // below it (nothing else is taken), at most maxBytes in all.
    bool exportTree(const QString& name, const QString& hostPath, qint64 maxBytes,
                    QString* error) const;
    // Whether the name is a regular file or a directory (not a link).
    bool holds(const QString& name) const;
    // Removes one file (not a directory); true when it is gone.
    bool remove(const QString& name, QString* error);

private:
    bool removeStaleMount(QString* error);
    bool mountFileSystem(QString* error);
    bool isEmpty(QString* error) const;
    int openForReading(const QString& name) const;
    // The folder that holds name, opened beneath the scratch directory, and
    // name's last part in leaf; -1 when there is none or the last part is
    // no name of its own ("", ".", "..").
    int openParentOf(const QString& name, QByteArray* leaf) const;
    bool copyDirectory(int directoryFd, const QString& hostPath, int depth, qint64* budget,
                       QString* error) const;

    QString m_directory;
    quint64 m_limitBytes;
    uid_t m_userId;
    gid_t m_groupId;
    bool m_mounted = false;
    int m_fd = -1;
};

#endif // JUDGED_SANDBOX_SCRATCHSPACE_H
