// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ShellLaunch.h"
#include "platform/ChildProcess.h"
#include "platform/SystemShell.h"
#include "support/FakeShell.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <stdexcept>

using namespace Qt::StringLiterals;
using ShellLaunch::launch;
using ShellLaunch::launchAndWait;

namespace {

// Description shared by every code that has no text of its own.
const QString Generic =
    u"An error occurred occurred whilst trying to open or print the selected file."_s;

TEST(ShellLaunch, everyFailureCodeIsDescribedAndWaitReturnsAtOnce)
{
    // Same codes as the numeric wrapper, but here launch returns only a description, and a failure
    // makes launchAndWait end at once with 0.
    const struct
    {
        qint32 code;
        QString description;
    } table[] = {
        {0, u"Out of memory"_s},
        {1, Generic},
        {2, u"File not found"_s},
        {3, u"Path not found"_s},
        {4, Generic},
        {5, u"Path/file access error"_s},
        {6, Generic},
        {7, Generic},
        {8, u"Out of memory"_s},
        {9, Generic},
        {10, Generic},
        {11, u"The executable file is invalid or corrupt"_s},
        {12, Generic},
        {18, Generic},
        {25, Generic},
        {26, u"A sharing violation occurred."_s},
        {27, u"This file type does not have a valid file association."_s},
        {28, u"The file could not be opened due to time out. Please try again in a moment."_s},
        {29, u"The file could not be opened because the DDE transaction failed. Please try again "
             u"in a moment."_s},
        {30, u"The file could not be opened because the target application is busy. Please try "
             u"again in a moment."_s},
        {31, u"No application is associated with this file type."_s},
        {32, u"The specified dynamic-link library was not found."_s},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.code);
        FakeShell shell;
        shell.result = row.code;

        // For a failing code, launch returns the description text itself.
        EXPECT_EQ(launch(shell, u"/ps/eps2jpg.sh"_s, ShellLaunch::Hidden, QString(), u"/ps/"_s,
                         u"open"_s),
                  row.description);

        qint32 style = ShellLaunch::Hidden;
        ShellLaunch::Start start;
        // The wait gives 0 without starting anything; the reason is kept in start.failure, and
        // start.child stays empty.
        EXPECT_EQ(finish(launchAndWait(shell, u"/ps/eps2jpg.sh"_s, style, u"/ps/"_s, &start)), 0);
        EXPECT_EQ(start.failure, row.description);
        EXPECT_FALSE(start.child);
    }
}

TEST(ShellLaunch, resultsAbove32OrBelow0AreAcceptance)
{
    for (const qint32 result : {33, 42, 100000, -1}) {
        FakeShell shell;
        shell.result = result;
        // An accepted result yields no description.
        EXPECT_FALSE(launch(shell, u"a"_s, ShellLaunch::Normal, u"p"_s, u"/f"_s, u"open"_s))
            << result;
        qint32 style = ShellLaunch::Normal;
        // Nothing was started to wait for.
        EXPECT_EQ(finish(launchAndWait(shell, u"a"_s, style, u"/f"_s)), 0) << result;
    }
}

class ThrowingShell : public FakeShell
{
public:
    qint32 shellExecute(QString, QString, QString, QString, int, std::shared_ptr<ChildProcess> *,
                        const ChildEnvironment &) override
    {
        // Throws out of shellExecute, so launch itself has to catch the exception.
        throw std::runtime_error("the shell broke");
    }
};

TEST(ShellLaunch, aShellThatFailsOutrightCountsAsOutOfMemory)
{
    ThrowingShell shell;
    // The exception counts as "Out of memory", and the wait still gives 0, with the same text in
    // start.failure.
    EXPECT_EQ(launch(shell, u"a"_s, ShellLaunch::Normal, QString(), QString(), u"open"_s),
              u"Out of memory"_s);
    qint32 style = ShellLaunch::Normal;
    ShellLaunch::Start start;
    EXPECT_EQ(finish(launchAndWait(shell, u"a"_s, style, u"/f"_s, &start)), 0);
    EXPECT_EQ(start.failure, u"Out of memory"_s);
}

TEST(ShellLaunch, windowStyleRules)
{
    // For example, "/bin/setup.exe" with parameters and a folder turns style 3 into 0, while
    // "/opt/setup.exe" with neither turns 3 into 1, so the normal-style rule takes precedence over
    // ".exe".
    const struct
    {
        QString file, parameters, folder;
        qint32 style;
        int shown;
    } cases[] = {
        {u"/bin/tool"_s, u"-x"_s, u"/work"_s, 3, 3},
        {u"/bin/tool"_s, QString(), u"/work"_s, 0, 0},
        {u"/bin/tool"_s, u"-x"_s, QString(), 2, 2},
        // With neither parameters nor folder the program gets the normal style.
        {u"/bin/tool"_s, QString(), QString(), 0, 1},
        {u"/bin/tool"_s, QString(), QString(), 6, 1},
        // ".exe" in any letter case, anywhere in the text, hides the window.
        {u"/bin/setup.exe"_s, u"-x"_s, u"/work"_s, 3, 0},
        {u"\"/opt/Tool.ExE\""_s, QString(), u"/work"_s, 1, 0},
        {u"/opt/x.EXE.d/run"_s, u"-x"_s, QString(), 6, 0},
        {u"/opt/setup.exe"_s, QString(), QString(), 3, 1},
    };
    for (const auto &c : cases) {
        FakeShell shell;
        // The fake records the call, so only the style may differ from what was passed in.
        launch(shell, c.file, c.style, c.parameters, c.folder, u"print"_s);
        ASSERT_EQ(shell.calls.size(), 1u);
        const FakeShell::Call &call = shell.calls.front();
        EXPECT_EQ(call.showCommand, c.shown) << c.file.toStdString();
        EXPECT_EQ(call.verb, u"print"_s);
        EXPECT_EQ(call.file, c.file);
        EXPECT_EQ(call.parameters, c.parameters);
        EXPECT_EQ(call.folder, c.folder);
    }
}

TEST(ShellLaunch, waitClampsTheCallersStyleToMinimised)
{
    const struct
    {
        // -1, 7 and both 32-bit extremes become 6, while 0, 3 and 6 stay, both in the caller's
        // variable and in what the shell receives.
        qint32 asked, after;
    } cases[] = {{-1, 6}, {7, 6}, {-2147483647 - 1, 6}, {2147483647, 6}, {0, 0}, {3, 3}, {6, 6}};
    for (const auto &c : cases) {
        FakeShell shell;
        qint32 style = c.asked;
        finish(launchAndWait(shell, u"/ps/eps2jpg.sh"_s, style, u"/ps/"_s));
        EXPECT_EQ(style, c.after) << c.asked;
        ASSERT_EQ(shell.calls.size(), 1u);
        EXPECT_EQ(shell.calls[0].showCommand, c.after);
        EXPECT_EQ(shell.calls[0].verb, u"open"_s);
        // The wait always asks for "open" with no parameters and passes the folder on as given.
        EXPECT_EQ(shell.calls[0].parameters, QString());
        EXPECT_EQ(shell.calls[0].folder, u"/ps/"_s);
    }
}

TEST(ShellLaunch, waitReturnsTheRealExitStatusOfTheStartedProgram)
{
    QTemporaryDir dir;
    // The scripts below start even though the opener path does not exist.
    SystemShell shell(u"/nonexistent/opener"_s);
    const struct
    {
        QByteArray body;
        qint32 status;
    } cases[] = {
        {"exit 0\n", 0},
        {"sleep 0.2\nexit 42\n", 42},
        // Exit codes reach a parent as their low eight bits: 259 ends as 3,
        // and the wait ends with it instead of taking it for "still running".
        {"exit 259\n", 3},
    };
    for (const auto &c : cases) {
        // The script's name contains a space, and the path handed to the wait is wrapped in
        // quotes.
        ASSERT_TRUE(writeFile(dir.filePath(u"run me.sh"_s), "#!/bin/sh\n" + c.body, true));
        qint32 style = ShellLaunch::Hidden;
        EXPECT_EQ(finish(launchAndWait(shell, u'"' + dir.filePath(u"run me.sh"_s) + u'"', style,
                                       dir.path())),
                  c.status)
            << c.body.constData();
    }
}

TEST(ShellLaunch, aMissingProgramIsReportedWithoutWaiting)
{
    QTemporaryDir dir;
    SystemShell shell(u"/nonexistent/opener"_s);
    qint32 style = ShellLaunch::Hidden;
    ShellLaunch::Start start;
    // A missing script makes the wait give 0 and leaves "File not found" in start.failure with no
    // child, whereas the numeric wrapper returns a code here.
    EXPECT_EQ(finish(launchAndWait(shell, u'"' + dir.filePath(u"missing.sh"_s) + u'"', style,
                                   dir.path(), &start)),
              0);
    EXPECT_EQ(start.failure, u"File not found"_s);
    EXPECT_FALSE(start.child);
}

TEST(ShellLaunch, aCallerThatTakesTheProgramCanStopIt)
{
    QTemporaryDir dir;
    SystemShell shell(u"/nonexistent/opener"_s);
    ASSERT_TRUE(writeFile(dir.filePath(u"slow.sh"_s), "#!/bin/sh\nexec sleep 60\n", true));
    qint32 style = ShellLaunch::Hidden;
    ShellLaunch::Start start;
    // The script uses exec, so the child is the sleeping process itself, and killing it ends the
    // wait without leaving a grandchild behind.
    auto wait = launchAndWait(shell, dir.filePath(u"slow.sh"_s), style, dir.path(), &start);
    ASSERT_TRUE(start.child);
    start.child->kill();
    // The status is 128 plus 9, following the shell convention of 128 plus the signal number for a
    // process ended by a signal.
    EXPECT_EQ(finish(std::move(wait)), 128 + 9);
}

} // namespace
