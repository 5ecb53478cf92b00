#pragma once

#include "core/RuntimeError.h"

#include <exception>
#include <functional>
#include <QCoro/QCoroTask>
#include <QString>

class Dialogs;

// The error convention of the six button commands: each numbered step runs
// under the trap; a step that fails is reported in the "Application Error"
// box with its number, and the command then goes on with the step its table
// names. Nothing is undone, nothing aborts the command.
//
// A command reads like its table:
//     if (!co_await trap.step(152, [&] { copyInput(); }))
//         ...            // what the table says to go on with
class ErrorTrap
{
public:
    ErrorTrap(Dialogs &dialogs, QString location);

    const QString &location() const { return m_location; }
    int currentStep() const { return m_step; }

    // Runs a step that does its work at once. Returns false when it failed;
    // the box has been shown and closed by then.
    QCoro::Task<bool> step(int number, std::function<void()> body);

    // Awaits a step that waits (a stage, a dialog) and reports its failure.
    QCoro::Task<bool> await(int number, QCoro::Task<> work);

    // Reports a failure that was found without an exception.
    QCoro::Task<> fail(int number, QString description);

    // Called with every failure before its box is shown, for callers that keep
    // a record of what went wrong (the command line prints it per entry).
    std::function<void(int step, const QString &description)> onFailure;

private:
    static QString describe(std::exception_ptr error);

    Dialogs &m_dialogs;
    QString m_location;
    int m_step = 0;
};
