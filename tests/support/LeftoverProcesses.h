// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <gtest/gtest.h>

// Nothing a test starts outlives it, pass or fail: a printer program left at
// its save dialog, a script, Ghostscript. Each test program takes in the
// orphans of everything it starts (it is their "child subreaper"), so they
// stay beneath it, and stops all that still runs beneath it at the end of
// every test and at exit.
class LeftoverProcesses : public ::testing::EmptyTestEventListener
{
public:
    // Called once, before any process is started.
    static void adoptOrphans();

    // Kills every process beneath this one and reaps those left to it.
    static void stopAll();

    void OnTestEnd(const ::testing::TestInfo &) override { stopAll(); }
};
