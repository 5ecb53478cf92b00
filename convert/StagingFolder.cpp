#include "convert/StagingFolder.h"

#include "platform/keystore/UserFolders.h"

#include <cerrno>
#include <cstring>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString shown(const QString &folder)
{
    return QDir::toNativeSeparators(folder);
}

bool othersMayWrite(const struct stat &info)
{
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

namespace StagingFolder {

QString choose(const QString &applicationFolder)
{
    // The application folder keeps a trailing "/" only when it is the root;
    // the paths are formed as they come, "//ps/" included.
    const QString folder = applicationFolder + u"/ps/"_s;
    const QByteArray path = QFile::encodeName(folder);
    struct stat info
    {
    };
    if (::access(path.constData(), W_OK | X_OK) == 0 && ::stat(path.constData(), &info) == 0 &&
        !othersMayWrite(info))
        return folder;
    return perUser();
}

QString perUser()
{
    return UserFolders::cacheHome() + u"/pressling/ps/"_s;
}

QString makePrivate(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    // The folders above are the user's business (a shared cache folder is
    // fine); the ones we create are ours alone.
    const QString parent = QFileInfo(clean).path();
    if (!QFileInfo(parent).isDir()) {
        const QString made = makePrivate(parent);
        if (!made.isEmpty())
            return made;
    }
    const QByteArray path = QFile::encodeName(clean);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return u"The staging folder %1 cannot be created: %2."_s.arg(
            shown(folder), QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) != 0)
        return u"The staging folder %1 cannot be used: %2."_s.arg(
            shown(folder), QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(info.st_mode))
        return u"The staging folder %1 cannot be used: it is not a folder."_s.arg(shown(folder));
    if (info.st_uid != ::geteuid())
        return u"The staging folder %1 belongs to another user; Pressling stages files only in a folder of your own."_s
            .arg(shown(folder));
    if (othersMayWrite(info))
        return u"The staging folder %1 may be written by other users; Pressling stages files only in a folder nobody else can write to."_s
            .arg(shown(folder));
    return {};
}

} // namespace StagingFolder
