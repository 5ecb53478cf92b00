// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputs/CollectSubfolders.h"

#include "inputs/TimeSlice.h"
#include "platform/DirectoryListing.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

bool mayEnter(const QString &name)
{
    return !name.contains(u'?') && name != u"."_s && name != u".."_s;
}

// Whether `real` lies within the folder `root` (both real paths).
bool within(const QString &real, const QString &root)
{
    return real == root || real.startsWith(root == u"/"_s ? root : root + u'/');
}

} // namespace

QCoro::Task<QStringList> CollectSubfolders(QStringList set, bool recurse,
                                           std::optional<Lifetime::Watch> owner)
{
    // Folders are told apart by where they really are, so a link back into
    // the tree (or a second way into the same folder) is entered only once.
    // A linked folder is entered only when it leads back inside the folder
    // of the set it was found under, as `find` does not follow links at all:
    // a link to "/" must not turn a scan into a walk of the whole system.
    QSet<QString> entered;
    QHash<QString, QString> rootOf; // each folder's set folder, by real path
    for (const QString &folder : std::as_const(set)) {
        const QString real = QFileInfo(folder).canonicalFilePath();
        entered.insert(real);
        rootOf.insert(folder, real);
    }

    TimeSlice slice;
    QStringList collected;
    QStringList level = set;
    while (!level.isEmpty()) {
        QStringList next;
        for (const QString &folder : std::as_const(level)) {
            const QString root = rootOf.value(folder);
            // A folder of 100,000 files is read in pieces to find the few
            // folders among them.
            DirectoryListing::Listing listing(folder, u"*"_s, DirectoryListing::Kinds::Folders);
            while (!listing.atEnd()) {
                const QStringList names = listing.next(slice.deadline());
                for (const QString &name : names) {
                    if (!mayEnter(name))
                        continue;
                    const QString path = folder + name;
                    const QFileInfo info(path);
                    const QString real = info.canonicalFilePath();
                    if (real.isEmpty() || entered.contains(real) ||
                        (info.isSymLink() && !within(real, root)))
                        continue;
                    entered.insert(real);
                    rootOf.insert(path + u'/', root);
                    next.append(path + u'/');
                }
                if (slice.used()) {
                    co_await slice.yield();
                    if (owner && owner->ended())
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
