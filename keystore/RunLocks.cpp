// SPDX-License-Identifier: GPL-3.0-or-later

#include "keystore/RunLocks.h"

#include "keystore/UserFolders.h"

#include <cerrno>
#include <csignal>
#include <QDir>
#include <QLockFile>

using namespace Qt::StringLiterals;

namespace {

// Looks only at real subfolders named run-*, never at symlinks, and answers true at the first lock
// whose recorded process still exists; a lock that cannot be read, or that gives a pid of zero or
// less, is passed over.
bool heldIn(const QString &folder)
{
    const QStringList runs =
        QDir(folder).entryList({u"run-*"_s}, QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString &run : runs) {
        qint64 pid = 0;
        QString host, application;
        if (!QLockFile(folder + u'/' + run + u"/run.lock"_s)
                 .getLockInfo(&pid, &host, &application) ||
            pid <= 0)
            continue;
        // A process of another user's answers EPERM: it is there all the same.
        if (::kill(pid_t(pid), 0) == 0 || errno == EPERM)
            return true;
    }
    return false;
}

} // namespace

namespace RunLocks {

bool anyHeld()
{
    // Without a usable runtime folder that place is skipped, but the cache folder is always
    // checked as well, since a run falls back to it.
    const QString runtime = UserFolders::runtimeFolder();
    return (!runtime.isEmpty() && heldIn(runtime + u"/pressling"_s)) ||
           heldIn(UserFolders::cacheHome() + u"/pressling/runs"_s);
}

} // namespace RunLocks
