#include "inputs/FilesInTree.h"

#include "inputs/CollectSubfolders.h"
#include "inputs/ListFolderFiles.h"
#include "inputs/RepairRoot.h"
#include "inputs/TimeSlice.h"

QCoro::Task<QStringList> FilesInTree(QString folder, QString pattern)
{
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    QStringList set;
    set.append(folder + u'/');
    const QStringList folders = co_await CollectSubfolders(set, true);
    QStringList files;
    TimeSlice slice;
    for (QString each : folders) {
        each.chop(1);
        const NameList names = ListFolderFiles(each, pattern);
        for (int i = 1; i <= names.highestPosition(); ++i) {
            const QString name = names.at(i);
            if (!name.startsWith(u'~'))
                files.append(RepairRoot(each + u'/' + name));
        }
        if (slice.used())
            co_await slice.yield();
    }
    co_return files;
}
