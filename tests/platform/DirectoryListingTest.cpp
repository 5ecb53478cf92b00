// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/DirectoryListing.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using DirectoryListing::Kinds;

namespace {

struct MatchCase
{
    const char16_t *name;
    const char16_t *pattern;
    bool matches;
};

TEST(DirectoryListing, wildcardsMatchAsUsersKnowThem)
{
    const MatchCase table[] = {
        {u"FIG.EPS", u"*.eps", true},       // letter case does not matter
        {u"fig.eps", u"*.EPS", true},       //
        {u"a.b.eps", u"*.eps", true},       // only the end counts
        {u"a.epsx", u"*.eps", false},       //
        {u"a.eps.txt", u"*.eps", false},    //
        {u"README", u"*.*", true},          // "*.*" takes names without a dot
        {u"a", u"a.*", true},               //
        {u"ab", u"a.*", false},             //
        {u".profile", u"*.*", true},        //
        {u"abc", u"a?c", true},             // "?" is one character
        {u"ac", u"a?c", false},             //
        {u"x..eps", u"*..eps", true},       // two dots in a row are two dots
        {u"x.eps", u"*..eps", false},       //
        {u"e[p]s.x", u"e[p]s.*", true},     // brackets are plain characters
        {u"eps.x", u"e[p]s.*", false},      //
        {u"a+b(1).eps", u"a+b(1).*", true}, //
        {u"anything", u"*", true},          //
        {u"", u"*.eps", false},             //
    };
    for (const MatchCase &c : table) {
        const QString name = QString::fromUtf16(c.name);
        const QString pattern = QString::fromUtf16(c.pattern);
        EXPECT_EQ(DirectoryListing::matches(name, pattern), c.matches)
            << name.toStdString() << " / " << pattern.toStdString();
    }
}

TEST(DirectoryListing, namesComeInTheOrderOfTheirCapitals)
{
    TempTree tree({u"b.eps"_s, u"a_b.eps"_s, u"C.EPS"_s, u"ab.eps"_s, u"A.eps"_s});
    // "_" sorts after the letters when letters are compared as capitals.
    EXPECT_EQ(DirectoryListing::names(tree.root(), u"*.eps"_s, Kinds::Files),
              (QStringList{u"A.eps"_s, u"ab.eps"_s, u"a_b.eps"_s, u"b.eps"_s, u"C.EPS"_s}));
}

TEST(DirectoryListing, aListingReadInPiecesKeepsTheOrder)
{
    TempTree tree({u"b.eps"_s, u"a_b.eps"_s, u"C.EPS"_s, u"ab.eps"_s, u"A.eps"_s, u"d.txt"_s});
    // A deadline already past reads one entry per call: every name is a
    // piece of its own, and the pieces must be merged into the one order.
    DirectoryListing::Listing listing(tree.root(), u"*.eps"_s, Kinds::Files);
    QStringList pieced;
    while (!listing.atEnd())
        pieced += listing.next(QDeadlineTimer(0));
    EXPECT_EQ(pieced, (QStringList{u"A.eps"_s, u"ab.eps"_s, u"a_b.eps"_s, u"b.eps"_s, u"C.EPS"_s}));
}

TEST(DirectoryListing, aFolderOfManySlicesListsEveryName)
{
    // Names are handed out a few hundred at a time; the listing is all of them.
    TempTree tree;
    QStringList all;
    for (int i = 0; i < 300; ++i) {
        all.append(u"f%1.eps"_s.arg(i, 3, 10, QChar(u'0')));
        tree.add(all.last());
    }
    EXPECT_EQ(DirectoryListing::names(tree.root(), u"*.eps"_s, Kinds::Files), all);
    DirectoryListing::Listing listing(tree.root(), u"*.eps"_s, Kinds::Files);
    QStringList pieced;
    while (!listing.atEnd())
        pieced += listing.next(QDeadlineTimer(0));
    EXPECT_EQ(pieced, all);
}

TEST(DirectoryListing, eachKindListsItsOwnEntries)
{
    TempTree tree(
        {u"plain.eps"_s, u".hidden.eps"_s, u"folder/"_s, u".hiddenFolder/"_s, u"target/"_s});
    ASSERT_TRUE(tree.link(u"fileLink.eps"_s, tree.path(u"plain.eps"_s)));
    ASSERT_TRUE(tree.link(u"folderLink"_s, tree.path(u"target"_s)));
    ASSERT_TRUE(tree.link(u"dangling.eps"_s, tree.path(u"gone.eps"_s)));
    ASSERT_EQ(mkfifo(QFile::encodeName(tree.path(u"pipe.eps"_s)).constData(), 0600), 0);

    EXPECT_EQ(DirectoryListing::names(tree.root(), u"*"_s, Kinds::Files),
              (QStringList{u".hidden.eps"_s, u"fileLink.eps"_s, u"plain.eps"_s}));
    EXPECT_EQ(DirectoryListing::names(tree.root(), u"*"_s, Kinds::FilesAndFolders),
              (QStringList{u"fileLink.eps"_s, u"folder"_s, u"folderLink"_s, u"plain.eps"_s,
                           u"target"_s}));
    EXPECT_EQ(DirectoryListing::names(tree.root(), u"*"_s, Kinds::Folders),
              (QStringList{u"folder"_s, u"folderLink"_s, u"target"_s}));
}

TEST(DirectoryListing, missingFolderListsNothing)
{
    TempTree tree;
    EXPECT_TRUE(DirectoryListing::names(tree.path(u"missing"_s), u"*"_s, Kinds::Files).isEmpty());
}

} // namespace
