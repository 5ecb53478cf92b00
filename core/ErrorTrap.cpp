#include "core/ErrorTrap.h"

#include "core/ErrorReport.h"

#include <utility>

using namespace Qt::StringLiterals;

ErrorTrap::ErrorTrap(Dialogs &dialogs, QString location)
    : m_dialogs(dialogs), m_location(std::move(location))
{}

QString ErrorTrap::describe(std::exception_ptr error)
{
    try {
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

QCoro::Task<bool> ErrorTrap::step(int number, std::function<void()> body)
{
    m_step = number;
    std::exception_ptr error;
    try {
        body();
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return true;
    co_await fail(number, describe(error));
    co_return false;
}

QCoro::Task<bool> ErrorTrap::await(int number, QCoro::Task<> work)
{
    m_step = number;
    std::exception_ptr error;
    try {
        co_await std::move(work);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return true;
    co_await fail(number, describe(error));
    co_return false;
}

QCoro::Task<> ErrorTrap::fail(int number, QString description)
{
    m_step = number;
    if (onFailure)
        onFailure(number, description);
    co_await ReportApplicationError(m_dialogs, description, m_location, number);
}
