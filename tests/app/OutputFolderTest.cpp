// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/AppHarness.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Fixture for the output-folder controls. Each test starts its own AppHarness, drives the line
// edit or the browse button, and then checks the text shown and the writes recorded by the fake
// settings store.
class OutputFolderTest : public ::testing::Test
{
protected:
    // Seeds the stored folder before start() so the window reads it as it starts. Writes are
    // cleared after start, so a test sees only the writes its own actions cause.
    void startWith(const QString &stored)
    {
        app.settings.values[FakeSettingsStore::outputFolder] = stored;
        app.start();
        box = app.control<QLineEdit>("outputFolderEdit");
        app.settings.writes.clear();
    }

    // Queues the folder dialog's answer before the click, because the dialog takes its answer from
    // folderAnswers when it is shown. The tests use an empty answer as a cancel. Waits until
    // exactly one dialog has been shown.
    void browse(const QString &answer)
    {
        app.dialogs.folderAnswers.push_back(answer);
        QTest::mouseClick(app.control<QPushButton>("browseButton"), Qt::LeftButton);
        EXPECT_EVENTUALLY_EQ(app.dialogs.shown.size(), size_t(1));
    }

    AppHarness app;
    QLineEdit *box = nullptr;
};

TEST_F(OutputFolderTest, everyKeystrokeStoresTheWholeText)
{
    startWith(u""_s);
    box->setFocus();
    QTest::keyClicks(box, u"abc"_s);
    // Each keystroke stores the whole text so far, not the single character: typing "abc" gives
    // three writes.
    EXPECT_EQ(app.settings.writes, (QStringList{u"a"_s, u"ab"_s, u"abc"_s}));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(box, Qt::Key_Backspace);
    // Backspaces store too, down to the empty text, which makes six writes in all.
    EXPECT_EQ(app.settings.writes,
              (QStringList{u"a"_s, u"ab"_s, u"abc"_s, u"ab"_s, u"a"_s, u""_s}));
    EXPECT_EQ(app.settings.storedOutputFolder(), u""_s);
}

TEST_F(OutputFolderTest, aChosenFolderGetsOneTrailingSlash)
{
    const struct
    {
        QString chosen;
        QString text;
    } table[] = {
        {u"/out"_s, u"/out/"_s}, {u"/"_s, u"/"_s}, {u"/with space/x/"_s, u"/with space/x/"_s}};
    // Each row gets a fresh harness, so every chosen folder starts from the stored "/before/" with
    // no earlier dialogs or writes.
    for (const auto &row : table) {
        AppHarness fresh;
        fresh.settings.values[FakeSettingsStore::outputFolder] = u"/before/"_s;
        fresh.start();
        fresh.settings.writes.clear();
        fresh.dialogs.folderAnswers.push_back(row.chosen);
        QTest::mouseClick(fresh.control<QPushButton>("browseButton"), Qt::LeftButton);
        EXPECT_EVENTUALLY_EQ(fresh.control<QLineEdit>("outputFolderEdit")->text(), row.text);
        // A chosen folder causes exactly one write, holding the final text with its slash.
        EXPECT_EQ(fresh.settings.writes, QStringList{row.text});
        ASSERT_EQ(fresh.dialogs.shown.size(), size_t(1));
        EXPECT_EQ(fresh.dialogs.shown[0].kind, u"folder"_s);
        EXPECT_EQ(fresh.dialogs.shown[0].title, u"Please select folder:"_s);
    }
}

TEST_F(OutputFolderTest, cancellingKeepsTheText)
{
    startWith(u"/keep/"_s);
    browse(u""_s);
    EXPECT_EQ(box->text(), u"/keep/"_s);
    EXPECT_TRUE(app.settings.writes.isEmpty());
}

TEST_F(OutputFolderTest, cancellingKeepsAnEmptyText)
{
    startWith(u""_s);
    browse(u""_s);
    EXPECT_EQ(box->text(), u""_s);
    EXPECT_TRUE(app.settings.writes.isEmpty());
}

TEST_F(OutputFolderTest, choosingTheFolderAlreadyThereWritesNothing)
{
    startWith(u"/out/"_s);
    // The answer "/out" becomes "/out/" once its slash is added, which equals the current text, so
    // nothing is written.
    browse(u"/out"_s);
    EXPECT_EQ(box->text(), u"/out/"_s);
    EXPECT_TRUE(app.settings.writes.isEmpty());
}

TEST_F(OutputFolderTest, aTypedTextWithoutSlashIsUsedAsItStands)
{
    startWith(u""_s);
    box->setFocus();
    // Typed text gets no slash appended; only a folder chosen in the dialog does.
    QTest::keyClicks(box, u"/tmp/prefix"_s);
    EXPECT_EQ(app.window->outputFolderText(), u"/tmp/prefix"_s);
    EXPECT_EQ(app.settings.storedOutputFolder(), u"/tmp/prefix"_s);
}

} // namespace
