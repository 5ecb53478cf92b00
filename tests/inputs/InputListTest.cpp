// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputs/InputList.h"
#include "platform/RuntimeError.h"
#include "support/ListEntries.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

TEST(InputList, keepsOrderOfAdditionAndDuplicates)
{
    InputList list;
    list.add(u"/b.eps"_s);
    list.add(u"/a.eps"_s);
    // addMany appends after the existing entries, so "/a.eps" appears twice.
    list.addMany({u"/c.txt"_s, u"/a.eps"_s});
    EXPECT_EQ(entries(list), (QStringList{u"/b.eps"_s, u"/a.eps"_s, u"/c.txt"_s, u"/a.eps"_s}));
}

TEST(InputList, removeMovesLaterEntriesUp)
{
    InputList list;
    list.addMany({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s});
    // Positions count from 1, so position 3 is the entry "3".
    list.remove(3);
    EXPECT_EQ(entries(list), (QStringList{u"1"_s, u"2"_s, u"4"_s, u"5"_s}));
}

TEST(InputList, clearEmptiesTheList)
{
    InputList list;
    list.addMany({u"1"_s, u"2"_s});
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.rowCount(), 0);
}

TEST(InputList, positionsOutsideTheListAreErrors)
{
    InputList list;
    list.add(u"1"_s);
    // Both 0 and count + 1 are out of range. The failed remove leaves the list as it was.
    EXPECT_THROW(list.entry(0), RuntimeError);
    EXPECT_THROW(list.entry(2), RuntimeError);
    EXPECT_THROW(list.remove(2), RuntimeError);
    EXPECT_EQ(list.count(), 1);
}

TEST(InputList, batchAddIsOneInsertion)
{
    InputList list;
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QStringList many;
    for (int i = 0; i < 1000; ++i)
        many.append(QString::number(i));
    list.addMany(many);
    // A thousand entries arrive as a single rowsInserted signal. Model rows count from 0, so row
    // 999 holds "999".
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(list.count(), 1000);
    EXPECT_EQ(list.data(list.index(999), Qt::DisplayRole).toString(), u"999"_s);
}

} // namespace
