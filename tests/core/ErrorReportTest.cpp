// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/ErrorReport.h"
#include "core/ErrorTrap.h"
#include "support/FakeDialogs.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ErrorReport, messageTextIsExactToTheByte)
{
    // Compared byte for byte: a single \r\n after the description, a line naming the procedure and
    // the line number, then \r\r before the closing sentence.
    const QString text = applicationErrorText(u"Path not found"_s, u"PushButton4_Click"_s, 106);
    EXPECT_EQ(text,
              u"Path not found\r\nin PresslingApp11/7/2013.Form1.PushButton4_Click at line "
              "106\r\rPlease email screenshot of this message to support@pressling.example"_s);
    EXPECT_EQ(text.count(u'\n'), 1);
    EXPECT_EQ(text.count(u'\r'), 3);
}

TEST(ErrorReport, boxIsAWarningTitledApplicationError)
{
    FakeDialogs dialogs;
    // Shows one box, a warning titled Application Error, with the procedure and line in its text.
    finish(ReportApplicationError(dialogs, u"File not found"_s, u"PushButton2_Click"_s, 100));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, u"Application Error"_s);
    EXPECT_EQ(dialogs.shown[0].style, Dialogs::BoxStyle::Warning);
    EXPECT_TRUE(dialogs.shown[0].text.contains(u"PushButton2_Click at line 100\r\r"_s));
}

TEST(ErrorTrap, failingStepIsReportedWithItsNumberAndTheCommandGoesOn)
{
    FakeDialogs dialogs;
    ErrorTrap trap(dialogs, u"PushButton6_Click"_s);
    std::vector<int> ran;
    // The step's body throws, so step returns false and one box is shown; the next step still runs
    // and returns true.
    const bool first = finish(trap.step(100, [&] {
        ran.push_back(100);
        throw RuntimeError(u"Permission denied"_s);
    }));
    const bool second = finish(trap.step(102, [&] { ran.push_back(102); }));
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(ran, (std::vector<int>{100, 102}));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(
        u"Permission denied\r\nin PresslingApp11/7/2013.Form1.PushButton6_Click at line 100"_s));
}

TEST(ErrorTrap, everyFailureInALoopShowsItsOwnBox)
{
    FakeDialogs dialogs;
    ErrorTrap trap(dialogs, u"PushButton7_Click"_s);
    // Each of the three failures of the same step shows its own box; repeats are not held back.
    for (int i = 0; i < 3; ++i)
        finish(trap.step(104, [] { throw RuntimeError(u"Disk full"_s); }));
    EXPECT_EQ(dialogs.messages().size(), 3);
}

TEST(ErrorTrap, awaitedStepFailureIsReported)
{
    FakeDialogs dialogs;
    ErrorTrap trap(dialogs, u"PushButton2_Click"_s);
    // A coroutine that throws before it first suspends; await still reports it, under step 164.
    auto failing = []() -> QCoro::Task<> {
        throw RuntimeError(u"Bad file name or number"_s);
        co_return;
    };
    EXPECT_FALSE(finish(trap.await(164, failing())));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(u"at line 164"_s));
}

} // namespace
