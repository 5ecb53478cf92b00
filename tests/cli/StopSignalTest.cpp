// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/StopSignal.h"
#include "support/Wait.h"

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <QSignalSpy>

// Signals that come faster than the event loop reads them, as a flood of
// SIGPIPEs from a reader that has gone: the handler neither hangs on its
// full pipe nor changes errno under the code it interrupted, and the loop
// still hears that the run is to end.
TEST(StopSignalTest, aBurstOfSignalsLeavesErrnoAloneAndStillEndsTheRun)
{
    StopSignal stop;
    QSignalSpy ended(&stop, &StopSignal::endRequested);
    for (int i = 0; i < 1000; ++i) {
        errno = EDOM;
        ASSERT_EQ(std::raise(SIGTERM), 0);
        ASSERT_EQ(errno, EDOM) << "errno changed by signal " << i + 1;
    }
    EXPECT_EVENTUALLY(!ended.isEmpty());
    EXPECT_EQ(ended.first().first().toInt(), SIGTERM);
}
