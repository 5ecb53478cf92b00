// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputs/CollectSubfolders.h"

#include "inputs/TimeSlice.h"
#include "platform/DirectoryListing.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

bool mayEnter(const QString &name)
{
    return !name.contains(u'?') && name != u"."_s && name != u".."_s;
}

} // namespace

QCoro::Task<QStringList> CollectSubfolders(QStringList set, bool recurse,
                                           std::optional<Lifetime::Watch> owner,
                                           std::optional<ScanStop::Watch> stop)
{
    // A linked folder is entered wherever it leads: users keep shared
    // figures behind links. Folders are told apart by device and inode, so
    // each is entered once, however many ways lead to it, and a link back up
    // the tree (or round in a cycle) ends where it meets a folder entered.
    QSet<DirectoryListing::FolderIdentity> entered;
    for (const QString &folder : std::as_const(set))
        if (const auto identity = DirectoryListing::folderIdentity(folder))
            entered.insert(*identity);

    TimeSlice slice;
    QStringList collected;
    QStringList level = set;
    while (!level.isEmpty()) {
        QStringList next;
        for (const QString &folder : std::as_const(level)) {
            // A folder of 100,000 files is read in pieces to find the few
            // folders among them.
            DirectoryListing::Listing listing(folder, u"*"_s, DirectoryListing::Kinds::Folders);
            while (!listing.atEnd()) {
                const QStringList names = listing.next(slice.deadline());
                for (const QString &name : names) {
                    if (!mayEnter(name))
                        continue;
                    const QString path = folder + name;
                    const auto identity = DirectoryListing::folderIdentity(path);
                    if (!identity || entered.contains(*identity))
                        continue;
                    entered.insert(*identity);
                    next.append(path + u'/');
                }
                if (slice.used()) {
                    co_await slice.yield();
                    if ((owner && owner->ended()) || (stop && stop->stopped()))
                        co_return set + collected;
                }
            }
        }
        collected += next;
        if (!recurse)
            break;
        level = next;
    }
    co_return set + collected;
}
