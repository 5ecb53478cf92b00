// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputs/AddFilesCommand.h"
#include "inputs/InputList.h"
#include "platform/RuntimeError.h"
#include "support/FakeDialogs.h"
#include "support/ListEntries.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Tests the add-files command against a fake dialog service. Each test queues the file list the
// open-files dialog should return, runs the command to completion, then checks the input list's
// entries and the dialogs and messages the fake recorded. The fixture keeps one list and one fake
// for the whole test, so successive choose calls add to the same list unless it is cleared.
class AddFilesCommandTest : public ::testing::Test
{
protected:
    void choose(const QStringList &files)
    {
        dialogs.fileAnswers.push_back(files);
        AddFilesCommand command({list, dialogs});
        finish(command.addFiles());
    }

    InputList list;
    FakeDialogs dialogs;
};

TEST_F(AddFilesCommandTest, opensTheDialogWithItsTitleAndTheEpsFilter)
{
    choose({});
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, u"openFiles"_s);
    EXPECT_EQ(dialogs.shown[0].title,
              u"Add File(s) - Hold Ctrl or Shift to select multiple files"_s);
    EXPECT_EQ(dialogs.lastFilter, u"EPS Files (*.eps)"_s);
}

struct ChoiceCase
{
    const char *what;
    QStringList files;
    QStringList expected;
};

TEST_F(AddFilesCommandTest, everyChosenFileBecomesOneEntry)
{
    // An empty answer stands for cancelling; every other answer must reach the list unchanged and
    // in the dialog's order, including a leading double slash, a name with a space and another
    // extension, and files from different folders.
    const ChoiceCase table[] = {
        {"cancel", {}, {}},
        {"one file", {u"/data/fig.eps"_s}, {u"/data/fig.eps"_s}},
        {"one file, never repaired", {u"//server/fig.eps"_s}, {u"//server/fig.eps"_s}},
        {"a typed name of any kind", {u"/data/new name.txt"_s}, {u"/data/new name.txt"_s}},
        {"three files, in the dialog's order",
         {u"/data/c.eps"_s, u"/data/a.eps"_s, u"/data/b.eps"_s},
         {u"/data/c.eps"_s, u"/data/a.eps"_s, u"/data/b.eps"_s}},
        {"several files in the root folder",
         {u"/a.eps"_s, u"/b.eps"_s},
         {u"/a.eps"_s, u"/b.eps"_s}},
        {"several folders in one selection",
         {u"/data/x/a.eps"_s, u"/database/b.eps"_s},
         {u"/data/x/a.eps"_s, u"/database/b.eps"_s}},
    };
    for (const ChoiceCase &c : table) {
        // Entries from earlier rows would otherwise stay in the fixture's list and spoil this
        // row's comparison.
        list.clear();
        choose(c.files);
        EXPECT_EQ(entries(list), c.expected) << c.what;
    }
    // Checked once after the loop, so no row may have produced a message.
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(AddFilesCommandTest, aFileAlreadyListedIsAddedAgain)
{
    choose({u"/data/a.eps"_s});
    choose({u"/data/a.eps"_s, u"/data/b.eps"_s});
    // Duplicates are not filtered: the second choice is appended after the first, keeping the
    // dialog's order.
    EXPECT_EQ(entries(list), (QStringList{u"/data/a.eps"_s, u"/data/a.eps"_s, u"/data/b.eps"_s}));
}

class FailingDialogs : public FakeDialogs
{
public:
    QCoro::Task<QStringList> openFiles(QString, QString) override
    {
        throw RuntimeError(u"Buffer too small"_s);
        // The co_return makes this body a coroutine, so the throw is carried by the returned task
        // and surfaces where the command awaits it, instead of escaping the call itself.
        co_return {};
    }
};

TEST(AddFilesCommandErrors, aFailingDialogIsReportedAtStep112AndAddsNothing)
{
    InputList list;
    FailingDialogs dialogs;
    AddFilesCommand command({list, dialogs});
    finish(command.addFiles());
    ASSERT_EQ(dialogs.messages().size(), 1);
    // section(u'\r', 0, 1) keeps the text up to the second carriage return: the error text, then
    // "\r", then the "\nin ..." location, so anything the message carries after that is ignored.
    EXPECT_EQ(
        dialogs.messages()[0].section(u'\r', 0, 1),
        u"Buffer too small\r\nin PresslingApp11/7/2013.Form1.PushButton1_Click at line 112"_s);
    EXPECT_EQ(list.count(), 0);
}

} // namespace
