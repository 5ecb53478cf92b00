#include "convert/StagingFolder.h"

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
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0)
        return folder;
    return perUser();
}

QString perUser()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || QDir::isRelativePath(cache))
        cache = QDir::homePath() + u"/.cache"_s;
    return cache + u"/pressling/ps/"_s;
}

} // namespace StagingFolder
