#pragma once

#include <QCoro/QCoroTask>
#include <QTest>

// Runs a command's coroutine to its end in a test. The fakes answer at once,
// so this returns as soon as the command has done its work.
template <typename T> T finish(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

inline void finish(QCoro::Task<> &&task)
{
    QCoro::waitFor(std::move(task));
}
