// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Clock.h"

// A clock that shows whatever time the test sets.
class FakeClock : public Clock
{
public:
    double secondsSinceMidnight() const override { return seconds; }

    double seconds = 0;
};
