// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/ErrorTrap.h"

#include "core/ErrorReport.h"
#include "platform/RuntimeError.h"

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

// A null `dialogs` makes the trap record failures without showing a box.
ErrorTrap::ErrorTrap(Dialogs *dialogs, QString location)
    : m_dialogs(dialogs), m_location(std::move(location))
{}

ErrorTrap::ErrorTrap(Dialogs &dialogs, QString location) : ErrorTrap(&dialogs, std::move(location))
{}

ErrorTrap::ErrorTrap(Dialogs &dialogs, QString location, const Lifetime &owner)
    : ErrorTrap(&dialogs, std::move(location))
{
    // The owner's watch is the first entry; each Scope pushes after it.
    m_owners.push_back(owner.watch());
}

ErrorTrap ErrorTrap::recording(QString location, const Lifetime &owner)
{
    ErrorTrap trap(nullptr, std::move(location));
    trap.m_owners.push_back(owner.watch());
    return trap;
}

// Ends when any watched lifetime has expired. A trap with no watches never ends.
bool ErrorTrap::ended() const
{
    return std::any_of(m_owners.begin(), m_owners.end(),
                       [](const Lifetime::Watch &owner) { return owner.ended(); });
}

ErrorTrap::Scope::Scope(ErrorTrap &trap, const Lifetime &stage) : m_trap(trap)
{
    // Scopes must end in the reverse order they began, since the destructor pops whatever watch is
    // last.
    m_trap.m_owners.push_back(stage.watch());
}

ErrorTrap::Scope::~Scope()
{
    m_trap.m_owners.pop_back();
}

QString ErrorTrap::describe(std::exception_ptr error)
{
    try {
        // Rethrowing lets the catch clauses pick a description by the exception's type, in the
        // order written.
        std::rethrow_exception(error);
    } catch (const RuntimeError &e) {
        return e.description();
    } catch (const std::bad_alloc &) {
        return u"Out of memory"_s;
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return u"Unknown error"_s;
    }
}

QCoro::Task<bool> ErrorTrap::settle(int number, std::exception_ptr error)
{
    // The failure is reported, and any box closed, before the result. An owner that went away
    // during the box also makes this false.
    if (error)
        co_await fail(number, describe(error));
    co_return !error && !ended();
}

QCoro::Task<bool> ErrorTrap::step(StepNumber step, std::function<void()> body)
{
    const int number = step.value();
    // Set before the ended check, so currentStep shows the last step attempted even when it did
    // not run.
    m_step = number;
    if (ended())
        co_return false;
    std::exception_ptr error;
    try {
        body();
    } catch (...) {
        error = std::current_exception();
    }
    co_return co_await settle(number, error);
}

QCoro::Task<bool> ErrorTrap::await(StepNumber step, QCoro::Task<> work)
{
    const int number = step.value();
    m_step = number;
    if (ended())
        co_return false;
    std::exception_ptr error;
    try {
        // Exceptions thrown inside the awaited task surface here and are reported like those of
        // step().
        co_await std::move(work);
    } catch (...) {
        error = std::current_exception();
    }
    co_return co_await settle(number, error);
}

QCoro::Task<> ErrorTrap::fail(StepNumber step, QString description)
{
    const int number = step.value();
    m_step = number;
    // An ended command records nothing and shows no box.
    if (ended())
        co_return;
    // Recorded before the box is shown, so failures() holds it even if the owner goes while the
    // box is open.
    m_failures.push_back({number, description});
    if (m_dialogs)
        co_await ReportApplicationError(*m_dialogs, description, m_location, number);
}
