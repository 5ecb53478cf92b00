// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ShellLaunch.h"

#include "platform/ChildProcess.h"
#include "platform/Shell.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace ShellLaunch {
namespace {

// The shell's failure codes with the descriptions users see in the error box.
struct FailureRow
{
    qint32 code;
    const char16_t *description;
};

// describeFailure scans these rows in order; a code without a row, such as 1, 4 or 7, gets
// GenericFailure instead, and codes 0 and 8 share the same words.
constexpr FailureRow FailureTable[] = {
    {0, u"Out of memory"},
    {2, u"File not found"},
    {3, u"Path not found"},
    {5, u"Path/file access error"},
    {8, u"Out of memory"},
    {11, u"The executable file is invalid or corrupt"},
    {26, u"A sharing violation occurred."},
    {27, u"This file type does not have a valid file association."},
    {28, u"The file could not be opened due to time out. Please try again in a moment."},
    {29, u"The file could not be opened because the DDE transaction failed. Please try again in a "
         u"moment."},
    {30, u"The file could not be opened because the target application is busy. Please try again "
         u"in a moment."},
    {31, u"No application is associated with this file type."},
    {32, u"The specified dynamic-link library was not found."},
};

constexpr char16_t GenericFailure[] =
    u"An error occurred occurred whilst trying to open or print the selected file.";

// Linear search by exact code: describeFailure(2) gives "File not found", while describeFailure(4)
// finds no row and falls through to the generic sentence.
QString describeFailure(qint32 code)
{
    for (const FailureRow &row : FailureTable)
        if (row.code == code)
            return QString::fromUtf16(row.description);
    return QString::fromUtf16(GenericFailure);
}

// Finishes with `value` without ever suspending, so launchAndWait can hand back the same task type
// on the paths that have nothing to wait for.
QCoro::Task<qint32> ready(qint32 value)
{
    co_return value;
}

// `owned` keeps the child alive when no caller took it over; otherwise only
// `watched` refers to it, so the caller's letting go abandons this wait.
QCoro::Task<qint32> waitForChild([[maybe_unused]] std::shared_ptr<ChildProcess> owned,
                                 std::weak_ptr<ChildProcess> watched)
{
    // The strong reference from lock() ends with the if statement, so while the wait is awaited
    // only `owned` or the caller's own hold keeps the child alive.
    std::optional<QCoro::Task<int>> exit;
    if (const auto child = watched.lock())
        exit.emplace(child->waitForExit());
    // The caller had already let the child go before the wait began, so there is no exit status to
    // report.
    if (!exit)
        co_return 0;
    co_return co_await std::move(*exit);
}

} // namespace

std::optional<QString> launch(Shell &shell, const QString &file, qint32 windowStyle,
                              const QString &parameters, const QString &folder, const QString &verb,
                              std::shared_ptr<ChildProcess> *started,
                              const ChildEnvironment &environment)
{
    // The match is on the whole text, so "notes.exe.txt" also counts; this hidden style only
    // reaches the shell through the branch with parameters or a folder.
    if (file.toUpper().contains(u".EXE"_s))
        windowStyle = Hidden;
    qint32 result = 0;
    try {
        // With neither parameters nor folder, Normal is passed whatever windowStyle holds,
        // overriding even the Hidden chosen above.
        if (parameters.isEmpty() && folder.isEmpty())
            result =
                shell.shellExecute(verb, file, QString(), QString(), Normal, started, environment);
        else
            result = shell.shellExecute(verb, file, parameters, folder, windowStyle, started,
                                        environment);
    } catch (...) {
        // A shell that throws has refused: the result stays 0, which the
        // table reads as a lack of memory.
    }
    // Only 0 to 32 mean refusal: a result of 2 yields "File not found", 42 yields nothing, and a
    // negative result also counts as accepted.
    if (result >= 0 && result <= 32)
        return describeFailure(result);
    return std::nullopt;
}

QCoro::Task<qint32> launchAndWait(Shell &shell, const QString &file, qint32 &windowStyle,
                                  const QString &folder, Start *start,
                                  const ChildEnvironment &environment)
{
    // Written through the reference: a caller passing 9 or -1 ends up holding 6.
    if (windowStyle < Hidden || windowStyle > Minimised)
        windowStyle = Minimised;
    std::shared_ptr<ChildProcess> child;
    // Parameters are always empty here, so with an empty folder the shell gets Normal and the
    // clamped windowStyle goes unused.
    const std::optional<QString> failure =
        launch(shell, file, windowStyle, QString(), folder, u"open"_s, &child, environment);
    // Assigned even when empty, so a record left from an earlier start is cleared.
    if (start)
        start->failure = failure;
    // An accepted request that started no child (the file went to another program) yields 0 as
    // well.
    if (failure || !child)
        return ready(0);
    // Taken before `child` is moved out below, so both paths still watch the same program.
    const std::weak_ptr<ChildProcess> watched = child;
    if (start) {
        start->child = std::move(child);
        // The task holds no strong reference, so the program lives only as long as the caller
        // keeps start->child.
        return waitForChild(nullptr, watched);
    }
    // No caller took the program over, so the task owns it until the wait ends.
    return waitForChild(std::move(child), watched);
}

} // namespace ShellLaunch
