#include "platform/Shell32.h"

#include "platform/ChildProcess.h"
#include "platform/Shell.h"

#include <limits>
#include <optional>
#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

constexpr qint32 Hidden = 0;
constexpr qint32 Normal = 1;
constexpr qint32 Minimised = 6;

// The base of the object errors, and the number of a failure code that has
// no number of its own is that base plus 1048 plus the code.
constexpr qint64 ObjectErrorBase = -2147221504;
constexpr qint32 OwnErrorBase = -2147220456;

QString programName()
{
    const QString path =
        QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    const QString name = QFileInfo(path).completeBaseName();
    return name.isEmpty() ? u"pressling"_s : name;
}

// The shell's failure codes with the descriptions users see in the error box. A code
// without a number of its own takes OwnErrorBase + code.
struct FailureRow
{
    qint32 code;
    std::optional<qint32> number;
    const char16_t *description;
};

constexpr FailureRow FailureTable[] = {
    {0, 7, u"Out of memory"},
    {2, 53, u"File not found"},
    {3, 76, u"Path not found"},
    {5, 75, u"Path/file access error"},
    {8, 7, u"Out of memory"},
    {11, std::nullopt, u"The executable file is invalid or corrupt"},
    {26, 75, u"A sharing violation occurred."},
    {27, std::nullopt, u"This file type does not have a valid file association."},
    {28, 286, u"The file could not be opened due to time out. Please try again in a moment."},
    {29, 285,
     u"The file could not be opened because the DDE transaction failed. Please try again in a "
     u"moment."},
    {30, 285,
     u"The file could not be opened because the target application is busy. Please try again "
     u"in a moment."},
    {31, std::nullopt, u"No application is associated with this file type."},
    {32, 48, u"The specified dynamic-link library was not found."},
};

constexpr char16_t GenericFailure[] =
    u"An error occurred occurred whilst trying to open or print the selected file.";

ShellFailure failureFor(qint32 code)
{
    ShellFailure failure{OwnErrorBase + code, programName() + u".GShell"_s,
                         QString::fromUtf16(GenericFailure)};
    for (const FailureRow &row : FailureTable) {
        if (row.code != code)
            continue;
        failure.number = row.number.value_or(OwnErrorBase + code);
        failure.description = QString::fromUtf16(row.description);
    }
    return failure;
}

qint32 failureValue(qint32 number)
{
    const qint64 sum = number + ObjectErrorBase;
    if (sum < std::numeric_limits<qint32>::min() || sum > std::numeric_limits<qint32>::max())
        return 0;
    return static_cast<qint32>(sum);
}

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
    if (const auto child = watched.lock())
        exit.emplace(child->waitForExit());
    if (!exit)
        co_return 0;
    co_return co_await std::move(*exit);
}

} // namespace

qint32 ShellOpen(Shell &shell, const QString &file, qint32 windowStyle, const QString &parameters,
                 const QString &folder, const QString &verb, std::optional<ShellFailure> &failure,
                 std::shared_ptr<ChildProcess> *started, const ChildEnvironment &environment)
{
    if (file.toUpper().contains(u".EXE"_s))
        windowStyle = Hidden;
    qint32 result = 0;
    try {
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
    if (result >= 0 && result <= 32)
        failure = failureFor(result);
    return result;
}

QCoro::Task<qint32> ShellOpenAndWait(Shell &shell, const QString &file, qint32 &windowStyle,
                                     const QString &folder, ShellStart *start,
                                     const ChildEnvironment &environment)
{
    if (windowStyle < 0 || windowStyle > Minimised)
        windowStyle = Minimised;
    std::optional<ShellFailure> failure;
    std::shared_ptr<ChildProcess> child;
    ShellOpen(shell, file, windowStyle, QString(), folder, u"open"_s, failure, &child, environment);
    if (start)
        start->failure = failure;
    if (failure)
        return ready(failureValue(failure->number));
    if (!child)
        return ready(0);
    const std::weak_ptr<ChildProcess> watched = child;
    if (start) {
        start->child = std::move(child);
        return waitForChild(nullptr, watched);
    }
    return waitForChild(std::move(child), watched);
}
