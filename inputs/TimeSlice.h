// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>

// Long scans run on the user-interface thread. Handling events once per
// entry would make a tree of 100,000 files crawl, never handling them would
// freeze the window; so a scan works for a few milliseconds at a time and
// then lets the window catch up.
class TimeSlice
{
public:
    TimeSlice();

    // Whether this slice of work has used up its time.
    bool used() const { return m_deadline.hasExpired(); }

    // When this slice's time is up, for work that watches the time itself.
    QDeadlineTimer deadline() const { return m_deadline; }

    // Returns to the event loop once (pending paints, clicks and timers are
    // handled), then starts a fresh slice.
    QCoro::Task<> yield();

    // The length of every slice made from now on (8 ms unless changed);
    // returns the length it replaces. Tests make it 0, so that a scan gives
    // way wherever it can and a command can be used in each of those moments.
    static std::chrono::milliseconds setDefaultLength(std::chrono::milliseconds length);

private:
    std::chrono::milliseconds m_length;
    QDeadlineTimer m_deadline;
};
