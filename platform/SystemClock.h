// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Clock.h"

// The machine's local time of day.
class SystemClock : public Clock
{
public:
    double secondsSinceMidnight() const override;
};
