/*
 * Resolves the user's configuration, cache and runtime folders from their environment variables,
 * where only an absolute value counts and otherwise a folder under home is used.
 */
#include "platform/keystore/UserFolders.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

QString absoluteOrEmpty(const char *variable)
{
    const QString value = qEnvironmentVariable(variable);
    // An unset variable reads as "", which is not absolute, so it also yields "".
    return QDir::isAbsolutePath(value) ? value : QString();
}

QString baseFolder(const char *variable, const QString &underHome)
{
    const QString chosen = absoluteOrEmpty(variable);
    return chosen.isEmpty() ? QDir::homePath() + u'/' + underHome : chosen;
}

} // namespace

namespace UserFolders {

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
    // The runtime folder must also exist as a folder on disk.
    return !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QString();
}

} // namespace UserFolders
