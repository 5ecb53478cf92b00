// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/StagingFolder.h"

#include "platform/HeldFolder.h"
#include "platform/keystore/UserFolders.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace StagingFolder {

QString choose(const QString &applicationFolder)
{
    // The application folder keeps a trailing "/" only when it is the root;
    // the paths are formed as they come, "//ps/" included.
    const QString folder = applicationFolder + u"/ps/"_s;
    QString why;
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0 &&
        HeldFolder::open(folder, HeldFolder::Missing::Refuse, &why).isHeld())
        return folder;
    return perUser();
}

QString perUser()
{
    return UserFolders::cacheHome() + u"/pressling/ps/"_s;
}

HeldFolder hold(const QString &folder, QString *why)
{
    HeldFolder held = HeldFolder::open(folder, HeldFolder::Missing::Create, why);
    if (!held.isHeld())
        *why += u" Pressling stages files only in a folder of your own that nobody else can "
                u"write to, nor to a folder above it."_s;
    return held;
}

QString makePrivate(const QString &folder)
{
    QString why;
    hold(folder, &why);
    return why;
}

} // namespace StagingFolder
