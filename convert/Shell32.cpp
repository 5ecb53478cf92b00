/*
 * Hands a file to the shell and turns the shell's small failure codes into numbered failures with
 * a description. ShellOpen calls shellExecute and, for a result from 0 to 32, fills the caller's
 * optional failure through failureFor's table. ShellOpenAndWait always opens with the "open" verb
 * and no parameters. It turns a failure into a negative value through failureValue; otherwise it
 * waits for the started child's exit through waitForChild. The child is either kept alive by the
 * wait itself or, when the caller takes it over through ShellStart, only watched by it. Each path
 * returns a QCoro task, and ready wraps the results that need no wait.
 */
#include "convert/Shell32.h"

#include "platform/ChildProcess.h"
#include "platform/Shell.h"

#include <limits>
#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Window styles passed to shellExecute; Minimised is also the largest style ShellOpenAndWait lets
// through.
constexpr qint32 Hidden = 0;
constexpr qint32 Normal = 1;
constexpr qint32 Minimised = 6;

// The base of the object errors, and the number of a failure code that has
// no number of its own is that base plus 1048 plus the code.
constexpr qint64 ObjectErrorBase = -2147221504;
// Equals ObjectErrorBase + 1048, so a code with no number of its own, such as 11, gets -2147220456
// + 11 = -2147220445.
constexpr qint32 OwnErrorBase = -2147220456;

// Falls back to a fixed name when there is no application instance or the executable's base name
// is empty.
QString programName()
{
    const QString path =
        QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    const QString name = QFileInfo(path).completeBaseName();
    return name.isEmpty() ? u"pressling"_s : name;
}

ShellFailure failureFor(qint32 code)
{
    static const QString Generic =
        u"An error occurred occurred whilst trying to open or print the selected file."_s;
    // Starts from the generic failure, numbered from OwnErrorBase, and the cases below overwrite
    // it; an unknown code keeps it whole.
    ShellFailure failure{OwnErrorBase + code, programName() + u".GShell"_s, Generic};
    const auto set = [&failure](qint32 number, QString description) {
        failure.number = number;
        failure.description = std::move(description);
    };
    // Cases 11, 27 and 31 change only the description, so they keep the OwnErrorBase number.
    switch (code) {
    case 0:
    // 0 is also what ShellOpen reports when the shell threw, so both read as a lack of memory.
    case 8:
        set(7, u"Out of memory"_s);
        break;
    case 2:
        set(53, u"File not found"_s);
        break;
    case 3:
        set(76, u"Path not found"_s);
        break;
    case 5:
        set(75, u"Path/file access error"_s);
        break;
    case 11:
        failure.description = u"The executable file is invalid or corrupt"_s;
        break;
    case 26:
        set(75, u"A sharing violation occurred."_s);
        break;
    case 27:
        failure.description = u"This file type does not have a valid file association."_s;
        break;
    case 28:
        set(286, u"The file could not be opened due to time out. Please try again in a moment."_s);
        break;
    case 29:
        set(285, u"The file could not be opened because the DDE transaction failed. Please try "
                 u"again in a moment."_s);
        break;
    case 30:
        set(285, u"The file could not be opened because the target application is busy. Please "
                 u"try again in a moment."_s);
        break;
    case 31:
        failure.description = u"No application is associated with this file type."_s;
        break;
    case 32:
        set(48, u"The specified dynamic-link library was not found."_s);
        break;
    default:
        break;
    }
    return failure;
}

// Adds ObjectErrorBase in 64 bits, since the qint32 number is promoted: 53 gives -2147221451. An
// OwnErrorBase number such as -2147220445 sums below the qint32 minimum and yields 0.
qint32 failureValue(qint32 number)
{
    const qint64 sum = number + ObjectErrorBase;
    if (sum < std::numeric_limits<qint32>::min() || sum > std::numeric_limits<qint32>::max())
        return 0;
    return static_cast<qint32>(sum);
}

// Wraps a known value in a task so every path of ShellOpenAndWait returns the same type.
QCoro::Task<qint32> ready(qint32 value)
{
    co_return value;
}

// `owned` keeps the child alive when no caller took it over; otherwise only
// `watched` refers to it, so the caller's letting go abandons this wait.
QCoro::Task<qint32> waitForChild([[maybe_unused]] std::shared_ptr<ChildProcess> owned,
                                 std::weak_ptr<ChildProcess> watched)
{
    std::optional<QCoro::Task<int>> exit;
    // The locked pointer lives only for this if. During the wait, only `owned` can keep the child
    // alive. A child already released here yields 0.
    if (const auto child = watched.lock())
        exit.emplace(child->waitForExit());
    if (!exit)
        co_return 0;
    co_return co_await std::move(*exit);
}

} // namespace

qint32 ShellOpen(Shell &shell, const QString &file, qint32 windowStyle, const QString &parameters,
                 const QString &folder, const QString &verb, std::optional<ShellFailure> &failure,
                 std::shared_ptr<ChildProcess> *started)
{
    // Any name containing ".EXE", in any case and at any place, forces Hidden. Only the branch
    // with parameters or a folder passes the style on.
    if (file.toUpper().contains(u".EXE"_s))
        windowStyle = Hidden;
    qint32 result = 0;
    try {
        // With neither parameters nor folder the style is always Normal, whatever the caller
        // asked.
        if (parameters.isEmpty() && folder.isEmpty())
            result = shell.shellExecute(verb, file, QString(), QString(), Normal, started);
        else
            result = shell.shellExecute(verb, file, parameters, folder, windowStyle, started);
    } catch (...) {
        // A shell that throws has refused: the result stays 0, which the
        // table reads as a lack of memory.
    }
    // Results from 0 to 32 are failures. Any other result leaves `failure` as the caller passed
    // it.
    if (result >= 0 && result <= 32)
        failure = failureFor(result);
    return result;
}

QCoro::Task<qint32> ShellOpenAndWait(Shell &shell, const QString &file, qint32 &windowStyle,
                                     const QString &folder, ShellStart *start)
{
    // windowStyle is a reference, so the caller also sees a style outside 0..6 clamped to
    // Minimised.
    if (windowStyle < 0 || windowStyle > Minimised)
        windowStyle = Minimised;
    std::optional<ShellFailure> failure;
    std::shared_ptr<ChildProcess> child;
    // Passing &child lets the shell hand back the started process, if any.
    ShellOpen(shell, file, windowStyle, QString(), folder, u"open"_s, failure, &child);
    if (start)
        start->failure = failure;
    // A mapped failure such as "File not found" (53) resolves to -2147221451; one with only its
    // own number resolves to 0.
    if (failure)
        return ready(failureValue(failure->number));
    // No child and no failure counts as done, with 0.
    if (!child)
        return ready(0);
    // Taken before child is moved, so the wait can still find the process after ownership passes
    // to the caller.
    const std::weak_ptr<ChildProcess> watched = child;
    if (start) {
        start->child = std::move(child);
        // The caller's ShellStart owns the child. If the caller lets it go, the wait ends with 0
        // instead of keeping it alive.
        return waitForChild(nullptr, watched);
    }
    return waitForChild(std::move(child), watched);
}
