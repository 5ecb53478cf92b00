// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The time of day, behind a seam so tests can fix it.
class Clock
{
public:
    virtual ~Clock() = default;

    // Seconds since local midnight, with their fraction.
    virtual double secondsSinceMidnight() const = 0;
};
