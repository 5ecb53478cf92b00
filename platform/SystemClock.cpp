// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/SystemClock.h"

#include <QTime>

double SystemClock::secondsSinceMidnight() const
{
    // Millisecond resolution: 12:00:00.250 gives 43200.25.
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}
