// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/FileOps.h"

#include "platform/DirectoryListing.h"

#include <QFile>
#include <QFileInfo>

bool FileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !DirectoryListing::isHidden(info.fileName());
}

void DeleteFileQuietly(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // A name without "*" or "?" is removed as it stands, hidden or not; only a wildcard name goes
    // through a listing, which with Kinds::Files takes hidden files too but never folders, pipes,
    // sockets or devices.
    if (!name.contains(u'*') && !name.contains(u'?')) {
        QFile::remove(path);
        return;
    }
    const QString folder = info.path();
    const QStringList matches =
        DirectoryListing::names(folder, name, DirectoryListing::Kinds::Files);
    for (const QString &match : matches)
        QFile::remove(folder + u'/' + match);
}
