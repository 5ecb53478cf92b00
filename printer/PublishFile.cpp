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

QByteArray randomName(const QByteArray &folder)
{
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = folder + "/.quillmark-pdf-writer.";
    for (int i = 0; i < 10; ++i)
        name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters) - 1)];
    return name;
}

// The new file, beside the target. Where the file system allows it the file
// has no name while it is written (O_TMPFILE): a program killed meanwhile,
// or a disk that fills, leaves nothing behind in the folder. Elsewhere it is
// a hidden file of ours, removed again unless it has taken the target's place.
class TemporaryFile
{
public:
    explicit TemporaryFile(const QString &folder) : m_folder(QFile::encodeName(folder)) {}
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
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
            m_fd = ::open(m_folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (m_fd >= 0)
                return 0;
            // Any other error would stop a named file as well.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                return errno;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = randomName(m_folder);
            // O_EXCL makes the file new: nothing planted under this name, a
            // link least of all, is ever opened.
            m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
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

    // Puts the file in the place of whatever has the name `path`: a link
    // there is replaced, its target never touched.
    int moveTo(const QString &path)
    {
        const QByteArray target = QFile::encodeName(path);
        if (m_name.isEmpty()) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
            // Nothing there: the file takes the name at once, whole.
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(),
                         AT_SYMLINK_FOLLOW) == 0)
                return closeAndSyncFolder();
            if (errno != EEXIST)
                return errno;
            // A link cannot replace a file; a hidden name of ours, renamed
            // over the target at once, can. It lives for two system calls.
            int linked = EEXIST;
            for (int attempt = 0; attempt < 100 && linked == EEXIST; ++attempt) {
                m_name = randomName(m_folder);
                linked = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, m_name.constData(),
                                  AT_SYMLINK_FOLLOW) == 0
                             ? 0
                             : errno;
            }
            if (linked != 0) {
                m_name.clear();
                return linked;
            }
        }
        if (::rename(m_name.constData(), target.constData()) != 0)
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
        const int folder = ::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
        return 0;
    }

    QByteArray m_folder;
    QByteArray m_name;
    int m_fd = -1;
};

} // namespace

QString publishFile(const QString &path, const std::function<QString(int fd)> &write,
                    const std::function<QString()> &mayPublish)
{
    const auto failed = [&path](const QString &reason) {
        return u"cannot write %1: %2"_s.arg(path, reason);
    };
    // lstat: a link at the path is replaced like a file, wherever it points.
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode))
        return failed(u"it is a folder"_s);
    const QFileInfo folder(QFileInfo(path).path());
    if (!folder.exists())
        return failed(u"the folder %1 does not exist"_s.arg(folder.filePath()));
    if (!folder.isDir())
        return failed(u"%1 is not a folder"_s.arg(folder.filePath()));

    TemporaryFile file(folder.filePath());
    QString why;
    int error = file.create();
    if (error == 0)
        error = file.write(write, why);
    if (error == 0 && mayPublish && !(why = mayPublish()).isEmpty())
        error = -1;
    if (error == 0)
        error = file.moveTo(path);
    if (error == -1)
        return failed(why);
    return error == 0 ? QString() : failed(systemReason(error));
}
