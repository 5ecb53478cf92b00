// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputs/FilesInTree.h"

#include "inputs/CollectSubfolders.h"
#include "inputs/RepairRoot.h"
#include "inputs/ScannedFiles.h"
#include "inputs/TimeSlice.h"
#include "platform/PathText.h"

QCoro::Task<TreeFiles> FilesInTree(QString folder, QString pattern)
{
    QStringList top;
    // Exactly one trailing slash, because CollectSubfolders joins names directly onto each folder
    // in its set.
    top.append(withoutTrailingSlashes(folder) + u'/');
    // No owner or stop watch is passed, so the collection always runs to its end.
    const QStringList folders = co_await CollectSubfolders(top, true);
    TreeFiles found;
    TimeSlice slice;
    for (const QString &each : folders) {
        ScannedFiles scan(each, pattern);
        while (!scan.atEnd()) {
            const QStringList files = scan.next(slice.deadline());
            for (const QString &file : files)
                found.files.append(RepairRoot(file));
            if (slice.used())
                co_await slice.yield();
        }
        // A folder's passed-over entries follow its files, and before counts every file found so
        // far; for example, 5 earlier files plus 3 here give before = 8.
        for (const DirectoryListing::PassedOver &entry : scan.passedOver())
            found.passedOver.append({RepairRoot(entry.name), entry.why, int(found.files.size())});
    }
    co_return found;
}
