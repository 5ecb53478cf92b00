// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/WindowFiles.h"
#include "inputs/InputList.h"
#include "support/AppHarness.h"
#include "support/ListEntries.h"
#include "support/TempTree.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Relative paths are joined to the given working folder and normalised: ".." goes up, a trailing
// slash is dropped, and a leading dash stays part of the name.
TEST(WindowFiles, pathsOfACommandLineBecomeAbsoluteFromItsWorkingFolder)
{
    const struct
    {
        QString given;
        QString absolute;
    } table[] = {
        {u"a.eps"_s, u"/home/ann/a.eps"_s},        {u"./figs/a.eps"_s, u"/home/ann/figs/a.eps"_s},
        {u"../bob/a.eps"_s, u"/home/bob/a.eps"_s}, {u"figs/"_s, u"/home/ann/figs"_s},
        {u"/data/a.eps"_s, u"/data/a.eps"_s},      {u"-dash.eps"_s, u"/home/ann/-dash.eps"_s},
    };
    for (const auto &row : table)
        EXPECT_EQ(WindowFiles::absolute({row.given}, u"/home/ann"_s), QStringList{row.absolute})
            << row.given.toStdString();
}

TEST(WindowFiles, aFileGoesInAsItIsAFolderWithTheEpsFilesOfItsTreeInTheOrderGiven)
{
    TempTree tree({u"figs/b.eps"_s, u"figs/notes.txt"_s, u"figs/~draft.eps"_s, u"figs/sub/C.EPS"_s,
                   u"more/d.eps"_s, u"readme.txt"_s});
    AppHarness app;
    MainWindow &window = app.start();
    // A given file goes in even though it is not .eps; the folder brings b.eps and sub/C.EPS, so
    // the match ignores case and leaves out notes.txt and "~" files.
    window.addFiles({tree.path(u"readme.txt"_s), tree.path(u"figs"_s)});
    // Given while the folder is still being scanned: it follows it.
    window.addFiles({tree.path(u"more"_s)});
    EXPECT_EVENTUALLY_EQ(entries(window.inputList()),
                         (QStringList{tree.path(u"readme.txt"_s), tree.path(u"figs/b.eps"_s),
                                      tree.path(u"figs/sub/C.EPS"_s), tree.path(u"more/d.eps"_s)}));
}

} // namespace
