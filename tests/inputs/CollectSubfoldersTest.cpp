// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputs/CollectSubfolders.h"
#include "inputs/ListFolderFiles.h"
#include "support/TempTree.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The collected folders relative to the tree, "" standing for its root.
QStringList collect(const TempTree &tree, bool recurse = true)
{
    // The trailing slash makes cutting root.size() characters from each result leave "" for the
    // root itself and, for example, "B/" for a subfolder.
    const QString root = tree.root() + u'/';
    QStringList relative;
    // Each folder returned is expected to start with root, since only its tail past that prefix is
    // kept.
    const QStringList folders = finish(CollectSubfolders(QStringList{root}, recurse));
    for (const QString &folder : folders)
        relative.append(folder.mid(root.size()));
    return relative;
}

TEST(CollectSubfolders, goesLevelByLevelInTheOrderOfParentsThenListing)
{
    TempTree tree({u"B/D/G/"_s, u"B/E/"_s, u"C/F/"_s, u"B/file.eps"_s, u"a.eps"_s});
    EXPECT_EQ(collect(tree),
              (QStringList{u""_s, u"B/"_s, u"C/"_s, u"B/D/"_s, u"B/E/"_s, u"C/F/"_s, u"B/D/G/"_s}));
}

TEST(CollectSubfolders, withoutRecursionTakesTheDirectSubfoldersOnly)
{
    TempTree tree({u"B/D/"_s, u"C/"_s});
    // Without recursion B is listed but never entered, so B/D is absent.
    EXPECT_EQ(collect(tree, false), (QStringList{u""_s, u"B/"_s, u"C/"_s}));
}

TEST(CollectSubfolders, keepsTheFoldersItWasGivenFirst)
{
    TempTree tree({u"X/x1/"_s, u"Y/y1/y2/"_s});
    // The given folders come first, in the order given (Y before X). Their children then follow in
    // that parent order, so y1 precedes x1.
    const QStringList folders =
        finish(CollectSubfolders({tree.path(u"Y/"_s), tree.path(u"X/"_s)}, true));
    EXPECT_EQ(folders, (QStringList{tree.path(u"Y/"_s), tree.path(u"X/"_s), tree.path(u"Y/y1/"_s),
                                    tree.path(u"X/x1/"_s), tree.path(u"Y/y1/y2/"_s)}));
}

TEST(CollectSubfolders, leavesOutHiddenFoldersAndNamesWithAQuestionMark)
{
    TempTree tree({u".hidden/inside/"_s, u"what?/inside/"_s, u"plain/"_s, u"file"_s});
    // The excluded folders take their whole subtrees with them. The plain file is not a folder, so
    // it is not listed.
    EXPECT_EQ(collect(tree), (QStringList{u""_s, u"plain/"_s}));
}

TEST(CollectSubfolders, entersEachFolderOnceWhereverItsLinkLeadsAndEndsACycle)
{
    TempTree tree({u"A/B/"_s, u"A/C/D/"_s, u"elsewhere/E/"_s, u"loop1/"_s, u"loop2/"_s});
    // The links up and self lead to folders already entered, so they add nothing.
    ASSERT_TRUE(tree.link(u"A/B/up"_s, tree.path(u"A"_s)));           // back to an ancestor
    ASSERT_TRUE(tree.link(u"A/B/self"_s, tree.path(u"A/B"_s)));       // back to itself
    // A/C/D is reached first as B/deep while B's level is scanned. When C is scanned next, D is
    // already known and is not listed again under C.
    ASSERT_TRUE(tree.link(u"A/B/deep"_s, tree.path(u"A/C/D"_s)));     // a second way in
    ASSERT_TRUE(tree.link(u"A/shared"_s, tree.path(u"elsewhere"_s))); // outside the tree
    // Two folders outside that lead to each other.
    ASSERT_TRUE(tree.link(u"A/ring"_s, tree.path(u"loop1"_s)));
    // ring/next enters loop2. loop2/next leads back to loop1, which was already entered as ring,
    // so the walk stops there.
    ASSERT_TRUE(tree.link(u"loop1/next"_s, tree.path(u"loop2"_s)));
    ASSERT_TRUE(tree.link(u"loop2/next"_s, tree.path(u"loop1"_s)));
    const QString root = tree.path(u"A/"_s);
    const QStringList folders = finish(CollectSubfolders(QStringList{root}, true));
    EXPECT_EQ(folders, (QStringList{root, root + u"B/"_s, root + u"C/"_s, root + u"ring/"_s,
                                    root + u"shared/"_s, root + u"B/deep/"_s,
                                    root + u"ring/next/"_s, root + u"shared/E/"_s}));
}

// Matching ignores letter case, so A.EPS is listed before b.eps. Positions count from 1. The
// folder sub.eps and the file c.txt are left out. With no match, the highest position is 0 and
// position 0 holds an empty string.
TEST(ListFolderFiles, numbersMatchingFilesFromOneAndHasOnlyPositionZeroWhenNoneMatch)
{
    TempTree tree({u"b.eps"_s, u"A.EPS"_s, u"c.txt"_s, u"sub.eps/"_s});
    const NameList found = ListFolderFiles(tree.root(), u"*.eps"_s);
    EXPECT_EQ(found.highestPosition(), 2);
    EXPECT_EQ(found.at(1), u"A.EPS"_s);
    EXPECT_EQ(found.at(2), u"b.eps"_s);
    // A trailing slash on the folder gives the same names.
    EXPECT_EQ(ListFolderFiles(tree.root() + u'/', u"*.eps"_s).names(), found.names());

    const NameList none = ListFolderFiles(tree.root(), u"*.pdf"_s);
    EXPECT_EQ(none.highestPosition(), 0);
    EXPECT_EQ(none.at(0), QString());
}

} // namespace
