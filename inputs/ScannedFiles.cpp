#include "inputs/ScannedFiles.h"

#include "inputs/ListFolderFiles.h"

QStringList ScannedFiles(const QString &folder, const QString &pattern)
{
    const NameList names = ListFolderFiles(folder, pattern);
    QStringList files;
    files.reserve(names.highestPosition());
    for (const QString &name : names.names()) {
        if (!name.startsWith(u'~'))
            files.append(folder + name);
    }
    return files;
}
