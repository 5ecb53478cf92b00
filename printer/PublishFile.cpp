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

using namespace Qt::StringLiterals;

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A new file of ours beside the target, removed again unless it has been
// renamed into the target's place.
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
        static constexpr char Letters[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray name = m_folder + "/.quillmark-pdf-writer.";
            for (int i = 0; i < 10; ++i)
                name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters) - 1)];
            // O_EXCL makes the file new: nothing planted under this name, a
            // link least of all, is ever opened. The mode is that of any new
            // file of the user's, less the umask.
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
        // A full disk may only show when the data is flushed, or closed.
        if (::fsync(m_fd) != 0)
            return errno;
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

    // rename() puts the file in the place of whatever has the name: a
    // link there is replaced, its target never touched.
    int moveTo(const QString &path)
    {
        if (::rename(m_name.constData(), QFile::encodeName(path).constData()) != 0)
            return errno;
        m_name.clear();
        // The new name reaches the disk only with the folder.
        const int folder = ::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
        return 0;
    }

private:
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
