// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputs/DropHandler.h"
#include "inputs/InputList.h"
#include "inputs/TimeSlice.h"
#include "support/ListEntries.h"
#include "support/TempTree.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QMimeData>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Non-file URLs are dropped and the order of the rest is kept. The folder URL's trailing slash
// does not survive into the path. Plain text with no URLs yields nothing.
TEST(DroppedPaths, onlyLocalFilesCountInTheSourcesOrder)
{
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(u"/data/b.eps"_s), QUrl(u"https://example.org/x.eps"_s),
                   QUrl::fromLocalFile(u"/data/a.eps"_s), QUrl(u"file:///data/folder/"_s)});
    EXPECT_EQ(DropHandler::droppedPaths(files),
              (QStringList{u"/data/b.eps"_s, u"/data/a.eps"_s, u"/data/folder"_s}));

    QMimeData text;
    text.setText(u"/data/a.eps"_s);
    EXPECT_TRUE(DropHandler::droppedPaths(text).isEmpty());

    QMimeData web;
    web.setUrls({QUrl(u"https://example.org/x.eps"_s)});
    EXPECT_TRUE(DropHandler::droppedPaths(web).isEmpty());
}

class DropHandlerTest : public ::testing::Test
{
protected:
    // Each call builds absolute paths and runs one addDropped to its end, using a fresh handler
    // over the shared list.
    void drop(const QStringList &relative)
    {
        QStringList paths;
        for (const QString &path : relative)
            paths.append(tree.path(path));
        DropHandler handler(list);
        finish(handler.addDropped(paths));
    }

    // Cutting the root plus its separating slash turns each entry back into a path relative to the
    // tree.
    QStringList added() const
    {
        QStringList relative;
        for (const QString &entry : entries(list))
            relative.append(entry.mid(tree.root().size() + 1));
        return relative;
    }

    TempTree tree;
    InputList list;
};

// Files named directly are added unfiltered, even names that start with "~" or ".". Filtering
// applies only to what a dropped folder holds.
TEST_F(DropHandlerTest, droppedFilesGoInAsTheyAreInDropOrder)
{
    for (const QString &entry : {u"c.eps"_s, u"~a.txt"_s, u".b"_s})
        tree.add(entry);
    drop({u"c.eps"_s, u"~a.txt"_s, u".b"_s});
    EXPECT_EQ(added(), (QStringList{u"c.eps"_s, u"~a.txt"_s, u".b"_s}));
}

// A's own files come first, in case-insensitive name order, with .hidden kept and ~lock.eps left
// out. sub/s.pdf follows. The hidden folder .git is not entered.
TEST_F(DropHandlerTest, aDroppedFolderAddsEveryFileOfItsTreeButTildeNames)
{
    for (const QString &entry : {u"A/z.txt"_s, u"A/a.eps"_s, u"A/~lock.eps"_s, u"A/.hidden"_s,
                                 u"A/README"_s, u"A/sub/s.pdf"_s, u"A/.git/config"_s})
        tree.add(entry);
    drop({u"A"_s});
    EXPECT_EQ(added(), (QStringList{u"A/.hidden"_s, u"A/a.eps"_s, u"A/README"_s, u"A/z.txt"_s,
                                    u"A/sub/s.pdf"_s}));
}

TEST_F(DropHandlerTest, twoFoldersAddOneTreeAfterTheOther)
{
    for (const QString &entry : {u"B/b.eps"_s, u"B/deep/d.eps"_s, u"A/a.eps"_s})
        tree.add(entry);
    // B's whole tree, including deep, is added before anything from A.
    drop({u"B"_s, u"A"_s});
    EXPECT_EQ(added(), (QStringList{u"B/b.eps"_s, u"B/deep/d.eps"_s, u"A/a.eps"_s}));
}

TEST_F(DropHandlerTest, aFolderAndAFileGoInInDropOrder)
{
    for (const QString &entry : {u"A/a.eps"_s, u"file.eps"_s})
        tree.add(entry);
    // A file dropped twice is added twice, on either side of the folder's contents.
    drop({u"file.eps"_s, u"A"_s, u"file.eps"_s});
    EXPECT_EQ(added(), (QStringList{u"file.eps"_s, u"A/a.eps"_s, u"file.eps"_s}));
}

TEST_F(DropHandlerTest, filesDroppedBeforeAFolderAreListedBeforeItsScanBegins)
{
    for (const QString &entry : {u"x.eps"_s, u"A/a.eps"_s, u"y.eps"_s, u"B/b.eps"_s})
        tree.add(entry);
    // With slices of no length the drop gives way as soon as it scans A, and
    // a command used then (one adding a row) finds x already in its place.
    const auto length = TimeSlice::setDefaultLength(std::chrono::milliseconds(0));
    DropHandler handler(list);
    QCoro::Task<> dropping = handler.addDropped(
        {tree.path(u"x.eps"_s), tree.path(u"A"_s), tree.path(u"y.eps"_s), tree.path(u"B"_s)});
    // This runs while the drop is suspended at A's scan. By then x is already in the list, so
    // meanwhile.eps lands right after it.
    list.add(tree.path(u"meanwhile.eps"_s));
    finish(std::move(dropping));
    TimeSlice::setDefaultLength(length);
    EXPECT_EQ(added(), (QStringList{u"x.eps"_s, u"meanwhile.eps"_s, u"A/a.eps"_s, u"y.eps"_s,
                                    u"B/b.eps"_s}));
}

TEST_F(DropHandlerTest, aHiddenFolderIsListedAsTheOneEntryDropped)
{
    tree.add(u".hidden/a.eps"_s);
    drop({u".hidden"_s});
    // A hidden folder dropped by name is not scanned. It goes in as a single entry.
    EXPECT_EQ(added(), QStringList{u".hidden"_s});
}

TEST_F(DropHandlerTest, aPathThatIsGoneIsSkippedAndTheRestGoesIn)
{
    tree.add(u"here.eps"_s);
    tree.add(u"A/a.eps"_s);
    // The link points at a missing file, so it is skipped just like gone.eps and the missing
    // folder gone/.
    ASSERT_TRUE(tree.link(u"dangling.eps"_s, tree.path(u"gone.eps"_s)));
    drop({u"gone.eps"_s, u"here.eps"_s, u"dangling.eps"_s, u"gone/"_s, u"A"_s});
    EXPECT_EQ(added(), (QStringList{u"here.eps"_s, u"A/a.eps"_s}));
}

TEST_F(DropHandlerTest, dropsAreNotRepaired)
{
    // Unlike the add-folder command, a drop joins paths as they come: a
    // folder written with a doubled first slash keeps it in every entry.
    tree.add(u"A/a.eps"_s);
    DropHandler handler(list);
    // The path begins with "//". The entry keeps that doubled slash unchanged.
    finish(handler.addDropped({u"/"_s + tree.path(u"A"_s)}));
    EXPECT_EQ(entries(list), QStringList{u"/"_s + tree.path(u"A/a.eps"_s)});
}

} // namespace
