// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/SampleFiles.h"
#include "inputs/InputList.h"
#include "support/AppHarness.h"
#include "support/ListEntries.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The folders handed to the file manager.
QStringList openedFolders(const FakeShell &shell)
{
    // Only "open" calls count; any other verb is skipped.
    QStringList folders;
    for (const auto &call : shell.calls)
        if (call.verb == u"open"_s)
            folders.append(call.file);
    return folders;
}

// Compared exactly against the text of the box the button shows.
const QString Question =
    u"Would you like this software to open the folder where these sample files are stored "
    "(so that you can view them before working with them)?"_s;

class SampleFilesTest : public ::testing::Test
{
protected:
    // Files are written before any test starts the app: two plain EPS files, a text file, a hidden
    // one, one starting with a tilde, and one in a subfolder that must not be listed.
    SampleFilesTest()
    {
        app.folder.write(u"Samples/b.eps"_s, "%!PS");
        app.folder.write(u"Samples/a.eps"_s, "%!PS");
        app.folder.write(u"Samples/readme.txt"_s, "text");
        app.folder.write(u"Samples/.hidden.eps"_s, "%!PS");
        app.folder.write(u"Samples/~draft.eps"_s, "%!PS");
        app.folder.write(u"Samples/sub/inner.eps"_s, "%!PS");
    }

    // Absolute path of a sample, in the form the input list holds.
    QString sample(const QString &name) const { return app.folder.path() + u"/Samples/"_s + name; }

    void press()
    {
        // Counting from the dialogs already shown lets press() be repeated. Each press waits for
        // exactly one more dialog.
        const size_t before = app.dialogs.shown.size();
        QTest::mouseClick(app.control<QPushButton>("samplesButton"), Qt::LeftButton);
        EXPECT_EVENTUALLY_EQ(app.dialogs.shown.size(), before + 1);
    }

    AppHarness app;
};

TEST_F(SampleFilesTest, everyFileIsListedHiddenAndTextFilesTooButNoFolders)
{
    app.start();
    app.dialogs.messageAnswers.push_back(Dialogs::Answer::No);
    press();
    const QStringList listed = entries(app.window->inputList());
    // Five files: everything that sits directly in Samples. sub/inner.eps is not listed.
    EXPECT_EQ(listed.size(), 5);
    for (const QString &name :
         {u"a.eps"_s, u"b.eps"_s, u"readme.txt"_s, u".hidden.eps"_s, u"~draft.eps"_s})
        EXPECT_TRUE(listed.contains(sample(name))) << name.toStdString();
}

TEST_F(SampleFilesTest, theQuestionIsAskedWordForWordWithYesAndNo)
{
    app.start();
    app.dialogs.messageAnswers.push_back(Dialogs::Answer::No);
    press();
    ASSERT_EQ(app.dialogs.shown.size(), size_t(1));
    EXPECT_EQ(app.dialogs.shown[0].text, Question);
    EXPECT_EQ(app.dialogs.shown[0].style, Dialogs::BoxStyle::YesNo);
    EXPECT_EQ(app.dialogs.shown[0].title, u"Pressling"_s);
}

TEST_F(SampleFilesTest, pressingTwiceListsEverySampleTwiceAfterWhatWasThere)
{
    app.start();
    app.window->inputList().add(u"/mine.eps"_s);
    // Two No answers are queued, one for each press.
    app.dialogs.messageAnswers = {Dialogs::Answer::No, Dialogs::Answer::No};
    press();
    // mid(1) skips the entry that was there before the first press.
    const QStringList once = entries(app.window->inputList()).mid(1);
    press();
    const QStringList listed = entries(app.window->inputList());
    EXPECT_EQ(listed.first(), u"/mine.eps"_s);
    // The second press appends the same five paths again, in the same order, after the first five.
    EXPECT_EQ(listed.mid(1), once + once);
}

TEST_F(SampleFilesTest, noOpensNothingAndYesOpensTheSamplesFolder)
{
    app.start();
    app.dialogs.messageAnswers.push_back(Dialogs::Answer::No);
    press();
    EXPECT_EQ(openedFolders(app.shell), QStringList());
    app.dialogs.messageAnswers.push_back(Dialogs::Answer::Yes);
    press();
    // The folder is handed over with a trailing slash.
    EXPECT_EQ(openedFolders(app.shell), QStringList{app.folder.path() + u"/Samples/"_s});
    EXPECT_EQ(app.dialogs.shown.size(), size_t(2));
    // Ten entries, five per press, so answering Yes still adds the files.
    EXPECT_EQ(app.window->inputList().count(), 10);
}

// No fixture is used here, so no Samples folder is written.
TEST(SampleFiles, withoutASamplesFolderTheQuestionIsStillAskedAndYesStillOpens)
{
    AppHarness app;
    app.start();
    // finish() runs the command to completion directly, without the button. No answer is queued,
    // and the test still expects the folder to be opened.
    finish(app.window->sampleFiles().addSamples());
    EXPECT_EQ(app.window->inputList().count(), 0);
    ASSERT_EQ(app.dialogs.shown.size(), size_t(1));
    EXPECT_EQ(app.dialogs.shown[0].text, Question);
    EXPECT_EQ(openedFolders(app.shell), QStringList{app.folder.path() + u"/Samples/"_s});
}

TEST(SampleFiles, withoutAFileManagerYesSaysWhereTheSamplesAre)
{
    AppHarness app;
    app.shell.result = 31; // no program to hand the folder to
    InputList list;
    // Runs once with a shell whose open fails and once with no shell at all. Both must end in a
    // second box, of the information style.
    for (Shell *shell : {static_cast<Shell *>(&app.shell), static_cast<Shell *>(nullptr)}) {
        app.dialogs.shown.clear();
        // The command is built directly on a bare InputList rather than the window's list.
        SampleFiles command(list, app.dialogs, shell, app.folder.path());
        finish(command.addSamples());
        ASSERT_EQ(app.dialogs.shown.size(), size_t(2));
        EXPECT_EQ(app.dialogs.shown[1].style, Dialogs::BoxStyle::Information);
        // The message ends with a carriage return followed by the folder path, with no trailing
        // slash.
        EXPECT_TRUE(app.dialogs.shown[1].text.endsWith(u'\r' + app.folder.path() + u"/Samples"_s))
            << app.dialogs.shown[1].text.toStdString();
    }
}

TEST(SampleFiles, theShippedSamplesAreEncapsulatedPostScriptWithABoundingBox)
{
    AppHarness app;
    // Copies the real shipped samples into the harness folder.
    app.folder.addShipped(u"Samples"_s);
    app.start();
    app.dialogs.messageAnswers.push_back(Dialogs::Answer::No);
    finish(app.window->sampleFiles().addSamples());
    const QStringList listed = entries(app.window->inputList());
    EXPECT_GE(listed.size(), 5);
    EXPECT_LE(listed.size(), 8);
    // Four integers that may be negative, on a line of their own; MultilineOption lets ^ and $
    // match at each line.
    const QRegularExpression box(u"^%%BoundingBox: (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)\\s*$"_s,
                                 QRegularExpression::MultilineOption);
    for (const QString &path : listed) {
        EXPECT_TRUE(path.endsWith(u".eps"_s)) << path.toStdString();
        ASSERT_TRUE(QFileInfo(path).isReadable()) << path.toStdString();
        const QString text = QString::fromLatin1(readFile(path));
        EXPECT_TRUE(text.startsWith(u"%!PS-Adobe-3.0 EPSF-3.0\n"_s)) << path.toStdString();
        const auto match = box.match(text);
        ASSERT_TRUE(match.hasMatch()) << path.toStdString();
        // The lower-left corner must lie below and to the left of the upper-right corner on both
        // axes.
        EXPECT_LT(match.captured(1).toInt(), match.captured(3).toInt());
        EXPECT_LT(match.captured(2).toInt(), match.captured(4).toInt());
        EXPECT_TRUE(text.trimmed().endsWith(u"%%EOF"_s)) << path.toStdString();
    }
}

} // namespace
