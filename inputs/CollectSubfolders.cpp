#include "inputs/CollectSubfolders.h"

#include "inputs/TimeSlice.h"
#include "platform/DirectoryListing.h"

#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

bool mayEnter(const QString &name)
{
    return !name.contains(u'?') && name != u"."_s && name != u".."_s;
}

} // namespace

QCoro::Task<QStringList> CollectSubfolders(QStringList set, bool recurse,
                                           std::optional<Lifetime::Watch> owner)
{
    // Folders are told apart by where they really are, so a link back into
    // the tree (or a second way into the same folder) is entered only once.
    QSet<QString> entered;
    for (const QString &folder : std::as_const(set))
        entered.insert(QFileInfo(folder).canonicalFilePath());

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
                    const QString real = QFileInfo(path).canonicalFilePath();
                    if (real.isEmpty() || entered.contains(real))
                        continue;
                    entered.insert(real);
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
