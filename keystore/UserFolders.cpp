// SPDX-License-Identifier: GPL-3.0-or-later

#include "keystore/UserFolders.h"

#include <pwd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// An unset, empty or relative value all yield "", so callers treat the three alike as not set.
QString absoluteOrEmpty(const char *variable)
{
    const QString value = qEnvironmentVariable(variable);
    return QDir::isAbsolutePath(value) ? value : QString();
}

// Without a home, "~/.config" must not quietly become "/.config" (what Qt's
// own home path gives then): the caller refuses instead.
QString baseFolder(const char *variable, const QString &underHome)
{
    // A set absolute variable wins without asking for the home folder at all; e.g.
    // XDG_CACHE_HOME=cache is ignored and ~/.cache is used.
    const QString chosen = absoluteOrEmpty(variable);
    if (!chosen.isEmpty())
        return chosen;
    const QString home = UserFolders::home();
    return home.isEmpty() ? QString() : home + u'/' + underHome;
}

} // namespace

namespace UserFolders {

// $HOME wins even when the database names another home; an empty or relative database entry counts
// as none, so only absolute paths come out.
QString chooseHome(const QString &homeVariable, const char *databaseHome)
{
    if (QDir::isAbsolutePath(homeVariable))
        return homeVariable;
    const QString fromDatabase = databaseHome ? QFile::decodeName(databaseHome) : QString();
    return QDir::isAbsolutePath(fromDatabase) ? fromDatabase : QString();
}

QString home()
{
    const QString variable = qEnvironmentVariable("HOME");
    // Checked before getpwuid, so the user database is consulted only when HOME does not already
    // settle it.
    if (QDir::isAbsolutePath(variable))
        return variable;
    const passwd *entry = ::getpwuid(::geteuid());
    return chooseHome(variable, entry ? entry->pw_dir : nullptr);
}

QString missingHomeReason()
{
    if (!home().isEmpty())
        return {};
    return u"no home folder: HOME is not set to a folder and the user database gives user %1 "
           "none; set HOME"_s.arg(::geteuid());
}

QString configHome()
{
    return baseFolder("XDG_CONFIG_HOME", u".config"_s);
}

QString cacheHome()
{
    return baseFolder("XDG_CACHE_HOME", u".cache"_s);
}

QString runtimeFolder()
{
    const QString runtime = absoluteOrEmpty("XDG_RUNTIME_DIR");
    // The folder must stand now as a directory, because there is no home-based folder to fall back
    // to.
    return !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QString();
}

} // namespace UserFolders
