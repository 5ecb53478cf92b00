// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/Lifetime.h"
#include "platform/RuntimeError.h"

#include <exception>
#include <functional>
#include <optional>
#include <QCoro/QCoroTask>
#include <QString>
#include <type_traits>
#include <vector>

class Dialogs;

// The number of a step, as the "Application Error" box and the command
// line's failed lines show it. Each command keeps its numbers in one table,
// an enum class beside the command whose values are the numbers, and names
// its steps from it; the numbers never change, since users quote them.
class StepNumber
{
public:
    constexpr StepNumber(int number) : m_number(number) {}
    template <typename Table, typename = std::enable_if_t<std::is_enum_v<Table>>>
    constexpr StepNumber(Table step) : m_number(static_cast<int>(step))
    {}

    constexpr int value() const { return m_number; }

private:
    int m_number;
};

// The error convention of the button commands. Each statement that can fail
// is a numbered step and runs through the trap: a failure is shown in the
// "Application Error" box with the step's number, and the command goes on
// with the step its table names; nothing is undone. A statement that cannot
// fail is plain code and has no number; a number labels one step only.
//
// The trap also owns the question "is the command's owner still there?": a
// command may be suspended in a dialog or a stage while its window closes.
// Once the owner is gone every step and await does nothing and returns
// false (or nothing), and ended() tells the command to return.
//
// A command reads like its list of steps, one step a line:
//     if (!co_await trap.step(ConvertStep::CopyInput, [&] { copyInput(); }))
//         ...            // the step it goes on with after a failure
class ErrorTrap
{
public:
    struct Failure
    {
        int step = 0;
        QString description;
    };

    // A trap for a command whose caller outlives it (it never waits on its own).
    ErrorTrap(Dialogs &dialogs, QString location);
    // A trap for a command of `owner`, which may go away while the command waits.
    ErrorTrap(Dialogs &dialogs, QString location, const Lifetime &owner);

    // A trap that records its failures without showing any: the command line
    // reports each entry's failure in its own line instead of a box.
    static ErrorTrap recording(QString location, const Lifetime &owner);

    const QString &location() const { return m_location; }
    int currentStep() const { return m_step; }

    // The owner, or a stage the command has entered, is gone: return now.
    bool ended() const;

    // While it lives, the command also ends when `stage` goes away: a stage
    // enters its own lifetime for the time it works on the command's behalf.
    class Scope
    {
    public:
        Scope(ErrorTrap &trap, const Lifetime &stage);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        ErrorTrap &m_trap;
    };

    // Runs a step that does its work at once. Returns false when it failed
    // (the box has been shown and closed by then) or when the command ended.
    QCoro::Task<bool> step(StepNumber number, std::function<void()> body);

    // Awaits a step that waits (a stage, a dialog) and reports its failure.
    QCoro::Task<bool> await(StepNumber number, QCoro::Task<> work);

    // The same for a wait with a result: nothing when it failed or ended.
    template <typename T>
    QCoro::Task<std::optional<T>> await(StepNumber number, QCoro::Task<T> work);

    // Reports a failure that was found without an exception.
    QCoro::Task<> fail(StepNumber number, QString description);

    // Every failure reported since the last clearFailures(), in order; a run
    // clears them per entry and keeps the first as the entry's reason.
    const std::vector<Failure> &failures() const { return m_failures; }
    void clearFailures() { m_failures.clear(); }

private:
    ErrorTrap(Dialogs *dialogs, QString location);
    static QString describe(std::exception_ptr error);
    // Reports `error`, if any; true when the step succeeded and the command goes on.
    QCoro::Task<bool> settle(int number, std::exception_ptr error);

    Dialogs *m_dialogs; // none: failures are only recorded
    QString m_location;
    std::vector<Lifetime::Watch> m_owners;
    std::vector<Failure> m_failures;
    int m_step = 0;
};

template <typename T>
QCoro::Task<std::optional<T>> ErrorTrap::await(StepNumber number, QCoro::Task<T> work)
{
    m_step = number.value();
    if (ended())
        co_return std::nullopt;
    std::optional<T> result;
    std::exception_ptr error;
    try {
        result = co_await std::move(work);
    } catch (...) {
        error = std::current_exception();
    }
    if (!co_await settle(number.value(), error))
        co_return std::nullopt;
    co_return result;
}
