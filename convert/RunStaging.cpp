// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/RunStaging.h"

#include "convert/StagingFolder.h"
#include "platform/FileOps.h"
#include "platform/RuntimeError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString withSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Writes all of `bytes` to `fd`; false with errno set when the system took
// less (a full disk, a file size limit).
bool writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace

RunStaging::RunStaging(QString folder) : m_given(withSlash(std::move(folder))), m_folder(m_given) {}

QString RunStaging::begin()
{
    if (m_held.isHeld())
        return {};
    if (m_given.isEmpty())
        return u"No staging folder was given for the run."_s;
    // A private run holds its folders itself and keeps them to itself.
    if (HeldFolder::handleIn(m_given) >= 0)
        return {};
    QString why;
    HeldFolder held = StagingFolder::hold(m_given, &why);
    if (!held.isHeld())
        return why;
    m_held = std::move(held);
    m_folder = m_held.handlePath() + u'/';
    return {};
}

void RunStaging::end()
{
    m_held = {};
    m_folder = m_given;
}

QString RunStaging::stagedInput() const
{
    return m_folder + StagingFolder::InputName;
}

void RunStaging::clear() const
{
    DeleteFileQuietly(stagedInput());
    for (const QString &name : StagingFolder::PageNames)
        DeleteFileQuietly(m_folder + name);
    DeleteFileQuietly(m_folder + StagingFolder::JobNoteName);
}

qint64 RunStaging::copyIn(const QString &inputPath) const
{
    const QFileInfo input(inputPath);
    if (!input.exists()) {
        // A name whose bytes are not UTF-8 reaches us with replacement
        // characters and names no file; say so rather than "not found".
        if (inputPath.contains(QChar::ReplacementCharacter))
            throw RuntimeError(u"the file name is not valid UTF-8"_s);
        throw RuntimeError(u"File not found"_s);
    }
    if (!input.isFile())
        throw RuntimeError(u"Path/file access error"_s);
    if (!QFileInfo(m_folder).isDir())
        throw RuntimeError(u"Path not found"_s);
    QFile source(inputPath);
    if (!source.open(QIODevice::ReadOnly))
        throw RuntimeError(input.isReadable() ? u"Path/file access error"_s
                                              : u"Permission denied"_s);
    // Created afresh, never through a link planted at its name, and readable
    // by this user alone: the input may be private. A stale current.eps that
    // could not be removed ends up here too.
    const QString staged = stagedInput();
    const int fd = ::open(QFile::encodeName(staged).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw RuntimeError(u"Path/file access error"_s);
    // A short copy would convert "fine" with the figure cut off: every write
    // and the close are checked, and a copy that is not whole goes.
    const auto fail = [&](const QString &why, bool open) {
        if (open)
            ::close(fd);
        QFile::remove(staged);
        throw RuntimeError(why);
    };
    qint64 copied = 0;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            fail(u"Device I/O error"_s, true);
        if (!writeAll(fd, chunk))
            fail(systemReason(), true);
        copied += chunk.size();
    }
    if (source.error() != QFileDevice::NoError)
        fail(u"Device I/O error"_s, true);
    if (::close(fd) != 0)
        fail(systemReason(), false);
    return copied;
}
