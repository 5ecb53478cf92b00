// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputs/DropHandler.h"

#include "inputs/CollectSubfolders.h"
#include "inputs/InputList.h"
#include "inputs/ScannedFiles.h"
#include "inputs/TimeSlice.h"
#include "platform/DirectoryListing.h"
#include "platform/PathText.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// A folder is searched unless it is hidden; a hidden one is listed as the
// one entry the user dropped. The root has no name of its own and counts as
// a folder once it shows anything that is not hidden.
bool isSearchedFolder(const QFileInfo &info, const QString &path)
{
    if (!info.isDir())
        return false;
    if (path == u"/"_s)
        return !DirectoryListing::names(path, u"*"_s, DirectoryListing::Kinds::FilesAndFolders)
                    .isEmpty();
    return !DirectoryListing::isHidden(info.fileName());
}

} // namespace

DropHandler::DropHandler(InputList &list, QObject *parent) : QObject(parent), m_list(list) {}

QStringList DropHandler::droppedPaths(const QMimeData &data)
{
    QStringList paths;
    const QList<QUrl> urls = data.urls();
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        // A folder may come as "file:///data/eps/"; the scan adds its own "/".
        const QString path = withoutTrailingSlashes(url.toLocalFile());
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

QCoro::Task<> DropHandler::addDropped(QStringList paths)
{
    // The list goes away with the window, possibly in the middle of a scan.
    const Lifetime::Watch owner = m_lifetime.watch();
    const ScanStop::Watch stop = m_stop.watch();
    InputList &list = m_list;
    TimeSlice slice;
    QStringList batch;
    for (const QString &path : std::as_const(paths)) {
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        if (!isSearchedFolder(info, path)) {
            batch.append(path);
            continue;
        }
        if (!info.isReadable() || !info.isExecutable())
            continue;
        // What came before the folder in the drop is in the list before its
        // scan begins, so a command used while the scan gives way finds it
        // in its place.
        list.addMany(std::exchange(batch, {}));
        // Paths are joined as they are: a dropped root gives "//name", which
        // names the same file.
        QStringList set;
        set.append(path + u'/');
        const QStringList folders = co_await CollectSubfolders(set, true, owner, stop);
        if (owner.ended() || stop.stopped())
            co_return;
        for (const QString &folder : folders) {
            ScannedFiles scan(folder, u"*.*"_s);
            while (!scan.atEnd()) {
                batch.append(scan.next(slice.deadline()));
                if (slice.used()) {
                    list.addMany(std::exchange(batch, {}));
                    co_await slice.yield();
                    if (owner.ended() || stop.stopped())
                        co_return;
                }
            }
        }
    }
    list.addMany(batch);
}
