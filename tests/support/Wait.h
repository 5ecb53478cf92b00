// SPDX-License-Identifier: GPL-3.0-or-later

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

// Lets events run until `condition` holds, for at most five seconds, and fails
// the test when it never does. (Qt's QTRY_ macros report to QtTest's own log,
// which GoogleTest never reads.)
#define EXPECT_EVENTUALLY(condition)                                                               \
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, 5000)) << #condition

// As above, and shows both values when they never become equal.
#define EXPECT_EVENTUALLY_EQ(actual, expected)                                                     \
    do {                                                                                           \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, 5000);                       \
        EXPECT_EQ(actual, expected);                                                               \
    } while (false)
