#include "inputs/FilesInTree.h"

#include "inputs/CollectSubfolders.h"
#include "inputs/RepairRoot.h"
#include "inputs/ScannedFiles.h"
#include "inputs/TimeSlice.h"
#include "platform/PathText.h"

QCoro::Task<QStringList> FilesInTree(QString folder, QString pattern)
{
    QStringList top;
    top.append(withoutTrailingSlashes(folder) + u'/');
    const QStringList folders = co_await CollectSubfolders(top, true);
    QStringList files;
    TimeSlice slice;
    for (const QString &each : folders) {
        ScannedFiles scan(each, pattern);
        while (!scan.atEnd()) {
            const QStringList found = scan.next(slice.deadline());
            for (const QString &file : found)
                files.append(RepairRoot(file));
            if (slice.used())
                co_await slice.yield();
        }
    }
    co_return files;
}
