/*
 * Checks a wrapper around a shell object that copies a numeric result convention: ShellOpen hands
 * file, window style, parameters, folder and verb to the shell and returns its result, and for the
 * codes in the table it also fills a ShellFailure with a number, a description and a source.
 * ShellOpenAndWait always uses the "open" verb with no parameters, rewrites the caller's style in
 * place, and returns a pending wait that finish turns into a status, reporting the failure or the
 * started child through an optional ShellStart. FakeShell returns a preset result and records
 * every call. SystemShell actually starts scripts, so real exit statuses and stopping a child can
 * be checked. The table's codes, all between 0 and 32, are failures, while 33 and above and -1 are
 * accepted.
 */
#include "platform/Shell32.h"
#include "platform/ChildProcess.h"
#include "platform/SystemShell.h"
#include "support/FakeShell.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Description shared by every code that has no text of its own.
const QString Generic =
    u"An error occurred occurred whilst trying to open or print the selected file."_s;

TEST(Shell32, everyFailureCodeLeavesItsRecordAndWaitReturnsAtOnce)
{
    // For rows with a small number the wait returns that number minus 2147221504, for example 53
    // gives -2147221451, while rows whose number is the code plus -2147220456, for example code 1
    // giving -2147220455, make the wait return 0.
    const struct
    {
        qint32 code;
        qint32 number;
        QString description;
        qint32 returned;
    } table[] = {
        {0, 7, u"Out of memory"_s, -2147221497},
        {1, -2147220455, Generic, 0},
        {2, 53, u"File not found"_s, -2147221451},
        {3, 76, u"Path not found"_s, -2147221428},
        {4, -2147220452, Generic, 0},
        {5, 75, u"Path/file access error"_s, -2147221429},
        {6, -2147220450, Generic, 0},
        {7, -2147220449, Generic, 0},
        {8, 7, u"Out of memory"_s, -2147221497},
        {9, -2147220447, Generic, 0},
        {10, -2147220446, Generic, 0},
        {11, -2147220445, u"The executable file is invalid or corrupt"_s, 0},
        {12, -2147220444, Generic, 0},
        {18, -2147220438, Generic, 0},
        {25, -2147220431, Generic, 0},
        {26, 75, u"A sharing violation occurred."_s, -2147221429},
        {27, -2147220429, u"This file type does not have a valid file association."_s, 0},
        {28, 286, u"The file could not be opened due to time out. Please try again in a moment."_s,
         -2147221218},
        {29, 285,
         u"The file could not be opened because the DDE transaction failed. Please try again "
         u"in a moment."_s,
         -2147221219},
        {30, 285,
         u"The file could not be opened because the target application is busy. Please try "
         u"again in a moment."_s,
         -2147221219},
        {31, -2147220425, u"No application is associated with this file type."_s, 0},
        {32, 48, u"The specified dynamic-link library was not found."_s, -2147221456},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.code);
        FakeShell shell;
        shell.result = row.code;

        std::optional<ShellFailure> failure;
        EXPECT_EQ(
            ShellOpen(shell, u"/ps/eps2jpg.sh"_s, 0, QString(), u"/ps/"_s, u"open"_s, failure),
            row.code);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->number, row.number);
        EXPECT_EQ(failure->description, row.description);
        // Every failure carries the same fixed source text.
        EXPECT_EQ(failure->source, u"shell32_test.GShell"_s);

        qint32 style = 0;
        ShellStart start;
        // On failure the wait ends at once: start holds the same failure number and no child.
        EXPECT_EQ(finish(ShellOpenAndWait(shell, u"/ps/eps2jpg.sh"_s, style, u"/ps/"_s, &start)),
                  row.returned);
        ASSERT_TRUE(start.failure);
        EXPECT_EQ(start.failure->number, row.number);
        EXPECT_FALSE(start.child);
    }
}

TEST(Shell32, resultsAbove32OrBelow0AreAcceptance)
{
    // -1 is accepted as well, so only the failure range counts, not the sign.
    for (const qint32 result : {33, 42, 100000, -1}) {
        FakeShell shell;
        shell.result = result;
        std::optional<ShellFailure> failure;
        EXPECT_EQ(ShellOpen(shell, u"a"_s, 1, u"p"_s, u"/f"_s, u"open"_s, failure), result);
        EXPECT_FALSE(failure) << result;
        qint32 style = 1;
        // Nothing was started to wait for.
        EXPECT_EQ(finish(ShellOpenAndWait(shell, u"a"_s, style, u"/f"_s)), 0) << result;
    }
}

class ThrowingShell : public FakeShell
{
public:
    qint32 shellExecute(QString, QString, QString, QString, int, std::shared_ptr<ChildProcess> *,
                        const ChildEnvironment &) override
    {
        // Throws out of shellExecute, so the wrapper itself has to catch the exception.
        throw std::runtime_error("the shell broke");
    }
};

TEST(Shell32, aShellThatFailsOutrightCountsAsOutOfMemory)
{
    ThrowingShell shell;
    std::optional<ShellFailure> failure;
    // The exception is reported as code 0 with the "Out of memory" text, and the wait returns the
    // same value as the table's row for code 0.
    EXPECT_EQ(ShellOpen(shell, u"a"_s, 1, QString(), QString(), u"open"_s, failure), 0);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description, u"Out of memory"_s);
    qint32 style = 1;
    EXPECT_EQ(finish(ShellOpenAndWait(shell, u"a"_s, style, u"/f"_s)), -2147221497);
}

TEST(Shell32, windowStyleRules)
{
    // Each case gives file, parameters, folder and the requested style, plus the style the shell
    // is expected to receive.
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
        std::optional<ShellFailure> failure;
        // The fake records the call, so the test can check that verb, file, parameters and folder
        // pass through unchanged and only the style is adjusted.
        ShellOpen(shell, c.file, c.style, c.parameters, c.folder, u"print"_s, failure);
        ASSERT_EQ(shell.calls.size(), 1u);
        const FakeShell::Call &call = shell.calls.front();
        EXPECT_EQ(call.showCommand, c.shown) << c.file.toStdString();
        EXPECT_EQ(call.verb, u"print"_s);
        EXPECT_EQ(call.file, c.file);
        EXPECT_EQ(call.parameters, c.parameters);
        EXPECT_EQ(call.folder, c.folder);
    }
}

TEST(Shell32, waitClampsTheCallersStyleToMinimised)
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
        finish(ShellOpenAndWait(shell, u"/ps/eps2jpg.sh"_s, style, u"/ps/"_s));
        EXPECT_EQ(style, c.after) << c.asked;
        ASSERT_EQ(shell.calls.size(), 1u);
        EXPECT_EQ(shell.calls[0].showCommand, c.after);
        EXPECT_EQ(shell.calls[0].verb, u"open"_s);
        // The wait always asks for "open" with no parameters and passes the folder on as given.
        EXPECT_EQ(shell.calls[0].parameters, QString());
        EXPECT_EQ(shell.calls[0].folder, u"/ps/"_s);
    }
}

TEST(Shell32, waitReturnsTheRealExitStatusOfTheStartedProgram)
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
        qint32 style = 0;
        EXPECT_EQ(finish(ShellOpenAndWait(shell, u'"' + dir.filePath(u"run me.sh"_s) + u'"', style,
                                          dir.path())),
                  c.status)
            << c.body.constData();
    }
}

TEST(Shell32, aMissingProgramIsReportedWithoutWaiting)
{
    QTemporaryDir dir;
    SystemShell shell(u"/nonexistent/opener"_s);
    qint32 style = 0;
    ShellStart start;
    // A missing script gives -2147221451, the same value as the table's row for code 2, with the
    // "File not found" description.
    EXPECT_EQ(finish(ShellOpenAndWait(shell, u'"' + dir.filePath(u"missing.sh"_s) + u'"', style,
                                      dir.path(), &start)),
              -2147221451);
    ASSERT_TRUE(start.failure);
    EXPECT_EQ(start.failure->description, u"File not found"_s);
}

TEST(Shell32, aCallerThatTakesTheProgramCanStopIt)
{
    QTemporaryDir dir;
    SystemShell shell(u"/nonexistent/opener"_s);
    ASSERT_TRUE(writeFile(dir.filePath(u"slow.sh"_s), "#!/bin/sh\nexec sleep 60\n", true));
    qint32 style = 0;
    ShellStart start;
    // The script uses exec, so the child is the sleeping process itself, and killing it ends the
    // wait without leaving a grandchild behind.
    auto wait = ShellOpenAndWait(shell, dir.filePath(u"slow.sh"_s), style, dir.path(), &start);
    ASSERT_TRUE(start.child);
    start.child->kill();
    // The status is 128 plus 9, following the shell convention of 128 plus the signal number for a
    // process ended by a signal.
    EXPECT_EQ(finish(std::move(wait)), 128 + 9);
}

} // namespace
