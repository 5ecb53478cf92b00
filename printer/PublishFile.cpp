// SPDX-License-Identifier: GPL-3.0-or-later

#include "PublishFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray randomName()
{
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = ".quillmark-pdf-writer.";
    for (int i = 0; i < 10; ++i)
        name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters) - 1)];
    return name;
}

// The new file, in the folder open at `folder`, beside the target: every
// name is looked up in that folder, whatever has its path by then. Where the
// file system allows it the file has no name while it is written
// (O_TMPFILE): a program killed meanwhile, or a disk that fills, leaves
// nothing behind in the folder. Elsewhere it is a hidden file of ours,
// removed again unless it has taken the target's place.
class TemporaryFile
{
public:
    explicit TemporaryFile(int folder) : m_folder(folder) {}
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty())
            ::unlinkat(m_folder, m_name.constData(), 0);
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // Each returns 0 on success, otherwise the system's error number.
    int create()
    {
        // A nameless file is given its name through /proc; without /proc it
        // could never be published.
        if (::access("/proc/self/fd", X_OK) == 0) {
            // The mode is that of any new file of the user's, less the umask.
            m_fd = ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (m_fd >= 0)
                return 0;
            // Any other error would stop a named file as well.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                return errno;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = randomName();
            // O_EXCL makes the file new: nothing planted under this name, a
            // link least of all, is ever opened.
            m_fd = ::openat(m_folder, name.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (m_fd >= 0) {
                m_name = name;
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    // Hands the file to `write`; returns 0, an error number, or -1 when
    // `write` failed for a reason of its own, put in `why`.
    int write(const std::function<QString(int fd)> &write, QString &why)
    {
        why = write(m_fd);
        if (!why.isEmpty())
            return -1;
        // A full disk may only show when the data is flushed.
        return ::fsync(m_fd) == 0 ? 0 : errno;
    }

    // Puts the file in the place of whatever has the name `name` in the
    // folder: a link there is replaced, its target never touched.
    int moveTo(const QByteArray &name)
    {
        if (m_name.isEmpty()) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
            // Nothing there: the file takes the name at once, whole.
            if (::linkat(AT_FDCWD, self.constData(), m_folder, name.constData(),
                         AT_SYMLINK_FOLLOW) == 0)
                return closeAndSyncFolder();
            if (errno != EEXIST)
                return errno;
            // A link cannot replace a file; a hidden name of ours, renamed
            // over the target at once, can. It lives for two system calls.
            int linked = EEXIST;
            for (int attempt = 0; attempt < 100 && linked == EEXIST; ++attempt) {
                m_name = randomName();
                linked = ::linkat(AT_FDCWD, self.constData(), m_folder, m_name.constData(),
                                  AT_SYMLINK_FOLLOW) == 0
                             ? 0
                             : errno;
            }
            if (linked != 0) {
                m_name.clear();
                return linked;
            }
        }
        if (::renameat(m_folder, m_name.constData(), m_folder, name.constData()) != 0)
            return errno;
        m_name.clear();
        return closeAndSyncFolder();
    }

private:
    // The data is on the disk already (fsync), so closing cannot lose it.
    int closeAndSyncFolder()
    {
        ::close(std::exchange(m_fd, -1));
        // The new name reaches the disk only with the folder.
        ::fsync(m_folder);
        return 0;
    }

    int m_folder;
    QByteArray m_name;
    int m_fd = -1;
};

// The folder, open, closed again when it goes.
struct OpenFolder
{
    int fd = -1;
    ~OpenFolder()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QString publishFile(const QString &path, const std::function<QString(int fd)> &write,
                    const std::function<QString()> &mayPublish,
                    const std::optional<PrintJobDescription::Folder> &folderHeld)
{
    const auto failed = [&path](const QString &reason) {
        return u"cannot write %1: %2"_s.arg(path, reason);
    };
    const QFileInfo folder(QFileInfo(path).path());
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    // Opened once; every name below is looked up in this folder, so a folder
    // renamed, or a link put in its place, while the page is written does
    // not send the file elsewhere.
    OpenFolder open;
    open.fd = ::open(QFile::encodeName(folder.filePath()).constData(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (open.fd < 0 && errno == EACCES)
        open.fd = ::open(QFile::encodeName(folder.filePath()).constData(),
                         O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (open.fd < 0) {
        if (errno == ENOENT)
            return failed(u"the folder %1 does not exist"_s.arg(folder.filePath()));
        if (errno == ENOTDIR)
            return failed(u"%1 is not a folder"_s.arg(folder.filePath()));
        return failed(systemReason(errno));
    }
    struct stat status = {};
    // The folder the run holds, and no other, takes the file.
    if (folderHeld && (::fstat(open.fd, &status) != 0 || status.st_dev != folderHeld->device ||
                       status.st_ino != folderHeld->inode))
        return failed(
            u"the output folder %1 was moved or replaced during the run"_s.arg(folder.filePath()));
    // fstatat without following: a link at the path is replaced like a
    // file, wherever it points.
    if (::fstatat(open.fd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(status.st_mode))
        return failed(u"it is a folder"_s);

    TemporaryFile file(open.fd);
    QString why;
    int error = file.create();
    if (error == 0)
        error = file.write(write, why);
    if (error == 0 && mayPublish && !(why = mayPublish()).isEmpty())
        error = -1;
    if (error == 0)
        error = file.moveTo(name);
    if (error == -1)
        return failed(why);
    return error == 0 ? QString() : failed(systemReason(error));
}
