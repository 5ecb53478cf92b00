// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputs/AddFolderCommand.h"
#include "inputs/InputList.h"
#include "platform/RuntimeError.h"
#include "support/FakeCommandWindow.h"
#include "support/FakeDialogs.h"
#include "support/Gate.h"
#include "support/ListEntries.h"
#include "support/TempTree.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

namespace {

// Tests the add-folder command, which asks for an extension and then a folder and adds each
// matching file under that folder to an input list. Each fixture run queues one answer per dialog,
// runs the command to completion and reads the list's entries back relative to a temporary tree.
// The tests pin the scan order, the extension and name filters, the busy pointer recorded by the
// fake window, cancellation and error reporting. Subclasses of the fakes make a dialog or the
// pointer throw, or hold the folder dialog open until a gate opens.
class AddFolderCommandTest : public ::testing::Test
{
protected:
    // Runs the command with the given answers to the two dialogs.
    void run(const QString &extension, const QString &folder)
    {
        dialogs.inputAnswers.push_back(extension);
        dialogs.folderAnswers.push_back(folder);
        AddFolderCommand command({list, window, dialogs});
        finish(command.addFolder());
    }

    // The entries relative to the tree's folder.
    QStringList added() const
    {
        QStringList relative;
        for (const QString &entry : entries(list)) {
            // A failed check here only records the entry; it is still cut below, so the comparison
            // that follows also fails.
            EXPECT_TRUE(entry.startsWith(tree.root() + u'/')) << entry.toStdString();
            // Drops the root and its slash, for example root "/tmp/t" and entry "/tmp/t/B/b.eps"
            // give "B/b.eps".
            relative.append(entry.mid(tree.root().size() + 1));
        }
        return relative;
    }

    TempTree tree;
    InputList list;
    FakeCommandWindow window;
    FakeDialogs dialogs;
};

TEST_F(AddFolderCommandTest, asksForTheExtensionThenTheFolder)
{
    run(u"eps"_s, tree.root());
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].kind, u"input"_s);
    EXPECT_EQ(dialogs.shown[0].text, u"Enter file extension to load:\r\r(* for all files, txt for "
                                     "all txt files, doc for all doc files, etc.)"_s);
    EXPECT_EQ(dialogs.shown[0].title, u"Pressling"_s);
    EXPECT_EQ(dialogs.lastInputDefault, u"eps"_s);
    EXPECT_EQ(dialogs.shown[1].kind, u"folder"_s);
    EXPECT_EQ(dialogs.shown[1].title, u"Please select folder:"_s);
}

TEST_F(AddFolderCommandTest, addsMatchingFilesFolderByFolderLevelByLevel)
{
    for (const QString &entry :
         {u"top.eps"_s, u"B/b.eps"_s, u"B/D/d.eps"_s, u"C/c.eps"_s, u"C/skip.txt"_s})
        tree.add(entry);
    run(u"eps"_s, tree.root());
    // The expected order is level by level: the root's file first, then the files directly in B
    // and C, then B/D one level deeper; skip.txt is left out by the extension.
    EXPECT_EQ(added(), (QStringList{u"top.eps"_s, u"B/b.eps"_s, u"C/c.eps"_s, u"B/D/d.eps"_s}));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(AddFolderCommandTest, aFolderOfManySlicesAddsEveryFile)
{
    QStringList all;
    for (int i = 0; i < 300; ++i) {
        // Zero-padding gives f000 to f299, so creation order and name order agree and the whole
        // list can be compared in one go.
        all.append(u"f%1.eps"_s.arg(i, 3, 10, QChar(u'0')));
        tree.add(all.last());
    }
    run(u"eps"_s, tree.root());
    EXPECT_EQ(added(), all);
}

struct ExtensionCase
{
    const char16_t *extension;
    QStringList expected;
};

TEST_F(AddFolderCommandTest, theExtensionIsUsedExactlyAsTyped)
{
    for (const QString &entry : {u"a.eps"_s, u"B.EPS"_s, u"c.txt"_s, u"noext"_s, u"d..eps"_s,
                                 u"e.eps.bak"_s, u"sub/f.txt"_s})
        tree.add(entry);
    // Matching ignores case (B.EPS counts) and looks only at the last dot: "eps" takes d..eps but
    // not e.eps.bak, ".eps" matches only the name ending in "..eps", a leading space matches
    // nothing, and "*" takes every file, including one with no extension and one in a subfolder
    // after the root's files.
    const ExtensionCase table[] = {
        {u"eps", {u"a.eps"_s, u"B.EPS"_s, u"d..eps"_s}},
        {u"*",
         {u"a.eps"_s, u"B.EPS"_s, u"c.txt"_s, u"d..eps"_s, u"e.eps.bak"_s, u"noext"_s,
          u"sub/f.txt"_s}},
        {u"txt", {u"c.txt"_s, u"sub/f.txt"_s}},
        {u".eps", {u"d..eps"_s}},
        {u" eps", {}},
        {u"pdf", {}},
    };
    for (const ExtensionCase &c : table) {
        // Each row runs on the same tree, so the list is emptied to compare that row alone.
        list.clear();
        run(QString::fromUtf16(c.extension), tree.root());
        EXPECT_EQ(added(), c.expected) << QString::fromUtf16(c.extension).toStdString();
    }
}

TEST_F(AddFolderCommandTest, skipsNamesBeginningWithTildeAndHiddenFoldersButNotHiddenFiles)
{
    for (const QString &entry : {u"~lock.eps"_s, u"a~b.eps"_s, u".hidden.eps"_s,
                                 u".cache/in-hidden.eps"_s, u"sub/~temp.eps"_s, u"sub/s.eps"_s})
        tree.add(entry);
    run(u"eps"_s, tree.root());
    // Only a leading tilde excludes a file or folder name, so a~b.eps stays; a dot-named file is
    // kept while everything inside the dot-named folder is skipped.
    EXPECT_EQ(added(), (QStringList{u".hidden.eps"_s, u"a~b.eps"_s, u"sub/s.eps"_s}));
}

TEST_F(AddFolderCommandTest, runningTwiceListsEveryFileTwice)
{
    tree.add(u"a.eps"_s);
    run(u"eps"_s, tree.root());
    run(u"eps"_s, tree.root());
    // Nothing is deduplicated, so the second run appends the same entry again.
    EXPECT_EQ(added(), (QStringList{u"a.eps"_s, u"a.eps"_s}));
}

TEST_F(AddFolderCommandTest, showsTheHourglassWhileScanningOnly)
{
    tree.add(u"a.eps"_s);
    tree.add(u"sub/b.eps"_s);
    QList<int> pointerWhileAdding;
    // Records the window's pointer at each insertion, to show every entry was added while the busy
    // pointer was set.
    QObject::connect(&list, &InputList::rowsInserted,
                     [&] { pointerWhileAdding.append(window.pointer); });
    run(u"eps"_s, tree.root());
    EXPECT_FALSE(pointerWhileAdding.isEmpty());
    EXPECT_EQ(pointerWhileAdding.count(11), pointerWhileAdding.size());
    // The pointer is set busy once before scanning and set back to 0 once afterwards, not once per
    // file or folder.
    EXPECT_EQ(window.pointerHistory, (std::vector<int>{11, 0}));
}

struct CancelCase
{
    QString extension;
    QString folder;
    size_t dialogsShown;
};

TEST_F(AddFolderCommandTest, cancellingEitherDialogChangesNothing)
{
    tree.add(u"a.eps"_s);
    // An empty QString answer stands for cancelling; cancelling the extension ends the command
    // before the folder chooser appears, so only one dialog is shown.
    const CancelCase table[] = {
        {QString(), tree.root(), 1}, // the folder chooser is not shown
        {u"eps"_s, QString(), 2},
    };
    for (const CancelCase &c : table) {
        dialogs.shown.clear();
        run(c.extension, c.folder);
        EXPECT_EQ(dialogs.shown.size(), c.dialogsShown);
        EXPECT_EQ(list.count(), 0);
        // A cancelled run must not touch the pointer at all, so the busy pointer comes only after
        // both answers.
        EXPECT_TRUE(window.pointerHistory.empty());
        // When the extension is cancelled the folder answer is never taken, so leftover answers
        // are removed before the next row queues its own.
        dialogs.inputAnswers.clear();
        dialogs.folderAnswers.clear();
    }
}

TEST_F(AddFolderCommandTest, pathsBeginningWithTwoSlashesAreRepaired)
{
    // The root folder "/" gives "//" + name once "/" is appended; the same
    // repair applies to any chosen folder written with a doubled first slash.
    tree.add(u"a.eps"_s);
    tree.add(u"sub/b.eps"_s);
    run(u"eps"_s, u"/"_s + tree.root());
    // Entries still start with the root and one slash, since added() checks that prefix.
    EXPECT_EQ(added(), (QStringList{u"a.eps"_s, u"sub/b.eps"_s}));
}

// Dialogs whose answers fail, to follow where the command goes on.
class FailingDialogs : public FakeDialogs
{
public:
    QCoro::Task<QString> inputBox(QString prompt, QString title, QString defaultText) override
    {
        if (failInput)
            throw RuntimeError(u"Out of memory"_s);
        co_return co_await FakeDialogs::inputBox(prompt, title, defaultText);
    }
    QCoro::Task<QString> browseForFolder(QString title) override
    {
        if (failFolder)
            throw RuntimeError(u"Permission denied"_s);
        co_return co_await FakeDialogs::browseForFolder(title);
    }
    bool failInput = false;
    bool failFolder = false;
};

TEST(AddFolderCommandErrors, aFailingDialogIsReportedAndTheCommandEnds)
{
    InputList list;
    FakeCommandWindow window;
    // Each value names the handler location expected in the message when that dialog fails: the
    // input box for the first, the folder chooser for the second.
    for (const int failing : {100, 104}) {
        FailingDialogs dialogs;
        dialogs.failInput = failing == 100;
        dialogs.failFolder = failing == 104;
        dialogs.inputAnswers.push_back(u"eps"_s);
        dialogs.folderAnswers.push_back(u"/tmp"_s);
        AddFolderCommand command({list, window, dialogs});
        // The list and window are shared across both rounds, so the count and pointer checks below
        // also show the first round left nothing behind.
        finish(command.addFolder());
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].contains(u"Form1.PushButton3_Click at line "_s +
                                                   QString::number(failing)));
        EXPECT_EQ(list.count(), 0);
        EXPECT_TRUE(window.pointerHistory.empty());
    }
}

// A window whose pointer cannot be set, to see the scan go on without it.
class StubbornWindow : public FakeCommandWindow
{
public:
    void setMousePointer(int state) override
    {
        // Only the busy state throws; every other state reaches the base fake, so the reset is
        // still recorded.
        if (state == BusyPointer)
            throw RuntimeError(u"Invalid property value"_s);
        FakeCommandWindow::setMousePointer(state);
    }
};

TEST(AddFolderCommandErrors, aFailedHourglassIsReportedAndTheFilesAreStillAdded)
{
    TempTree tree({u"a.eps"_s});
    InputList list;
    StubbornWindow window;
    FakeDialogs dialogs;
    dialogs.inputAnswers.push_back(u"eps"_s);
    dialogs.folderAnswers.push_back(tree.root());
    AddFolderCommand command({list, window, dialogs});
    finish(command.addFolder());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(u"Invalid property value\r\n"_s));
    EXPECT_TRUE(dialogs.messages()[0].contains(u"at line 112"_s));
    EXPECT_EQ(entries(list), QStringList{tree.path(u"a.eps"_s)});
    // Only the reset to 0 is recorded, because the busy attempt threw before reaching the base
    // fake, yet the scan still ran and added the file.
    EXPECT_EQ(window.pointerHistory, std::vector<int>{0});
}

// A folder chooser that stays open until the test closes it.
class SlowDialogs : public FakeDialogs
{
public:
    QCoro::Task<QString> browseForFolder(QString title) override
    {
        // The chooser waits for the gate's opened signal, so the command stays suspended inside
        // this dialog until the test opens the gate.
        co_await qCoro(&gate, &Gate::opened);
        co_return co_await FakeDialogs::browseForFolder(title);
    }
    Gate gate;
};

TEST(AddFolderCommandLifetime, aCommandWhoseOwnerWentAwayDuringTheDialogTouchesNothing)
{
    TempTree tree({u"a.eps"_s});
    auto list = std::make_unique<InputList>();
    FakeCommandWindow window;
    SlowDialogs dialogs;
    dialogs.inputAnswers.push_back(u"eps"_s);
    dialogs.folderAnswers.push_back(tree.root());
    auto command =
        std::make_unique<AddFolderCommand>(AddFolderCommand::Parts{*list, window, dialogs});
    QCoro::Task<> task = command->addFolder();
    // The command and then the list are destroyed while the task is still suspended in the folder
    // chooser, before it gives its answer.
    command.reset();
    list.reset();
    // Opening the gate resumes the suspended task after its owner and list are gone; the test
    // passes only if the pointer is never touched afterwards.
    dialogs.gate.open();
    finish(std::move(task));
    EXPECT_TRUE(window.pointerHistory.empty());
}

} // namespace
