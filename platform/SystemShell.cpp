// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/SystemShell.h"

#include <cerrno>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint32 NoSuchFile = 2;
constexpr qint32 NoSuchFolder = 3;
constexpr qint32 AccessDenied = 5;
constexpr qint32 OutOfMemory = 8;
constexpr qint32 BadFormat = 11;
constexpr qint32 NoOpener = 31;

QString unquoted(const QString &file)
{
    if (file.size() >= 2 && file.startsWith(u'"') && file.endsWith(u'"'))
        return file.mid(1, file.size() - 2);
    return file;
}

bool isAddress(const QString &text)
{
    return text.contains(u"://"_s) || text.startsWith(u"mailto:"_s, Qt::CaseInsensitive);
}

qint32 codeFor(int error, const QString &path)
{
    switch (error) {
    case ENOENT:
        return QFileInfo(QFileInfo(path).absolutePath()).isDir() ? NoSuchFile : NoSuchFolder;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return NoSuchFolder;
    case EACCES:
    case EPERM:
    case EROFS:
        return AccessDenied;
    case ENOMEM:
    case EAGAIN:
        return OutOfMemory;
    default:
        return NoSuchFile;
    }
}

// Whether the system can run the file itself: a compiled program, or a script
// that names its interpreter. Anything else would fail to execute with no way
// to tell why, so it is refused beforehand. A file we may not read is left to
// the system to judge.
bool runnableFormat(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray head = file.read(4);
    return head.startsWith("\x7f"
                           "ELF") ||
           head.startsWith("#!");
}

void silence(QProcess &process)
{
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
}

} // namespace

SystemShell::SystemShell(QString opener) : m_opener(std::move(opener)) {}

qint32 SystemShell::shellExecute(QString verb, QString file, QString parameters, QString folder,
                                 int)
{
    const QString target = unquoted(file);
    if (target.isEmpty())
        return NoSuchFile;
    const QString action = verb.toLower();
    if (!action.isEmpty() && action != u"open"_s && action != u"explore"_s)
        return NoOpener;
    if (isAddress(target))
        return handToOpener(target);
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        return NoSuchFolder;

    QString path = target;
    if (QDir::isRelativePath(target)) {
        path = QDir(folder.isEmpty() ? QDir::currentPath() : folder).filePath(target);
        // A bare program name is looked up along the search path, as a
        // command line would.
        if (!QFileInfo::exists(path) && !target.contains(u'/')) {
            const QString found = QStandardPaths::findExecutable(target);
            if (!found.isEmpty())
                path = found;
        }
    }

    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (::stat(native.constData(), &info) != 0)
        return codeFor(errno, path);
    if (S_ISDIR(info.st_mode))
        return handToOpener(path);
    if (S_ISREG(info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))) {
        if (::access(native.constData(), X_OK) != 0)
            return codeFor(errno, path);
        if (!runnableFormat(path))
            return BadFormat;
        return startProgram(path, parameters, folder);
    }
    if (::access(native.constData(), R_OK) != 0)
        return codeFor(errno, path);
    return handToOpener(path);
}

void SystemShell::openDetached(QString target)
{
    handToOpener(target);
}

qint32 SystemShell::startProgram(const QString &path, const QString &parameters,
                                 const QString &folder)
{
    // Nobody waits for it: it runs on its own, outliving this call.
    QProcess process;
    process.setProgram(path);
    process.setArguments(QProcess::splitCommand(parameters));
    process.setWorkingDirectory(folder);
    silence(process);
    // The checks before leave only a lack of resources to fail the start.
    return process.startDetached() ? Accepted : OutOfMemory;
}

qint32 SystemShell::handToOpener(const QString &target)
{
    const QString opener = QStandardPaths::findExecutable(m_opener);
    if (opener.isEmpty())
        return NoOpener;
    QProcess process;
    process.setProgram(opener);
    process.setArguments({target});
    silence(process);
    return process.startDetached() ? Accepted : NoOpener;
}
