// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/SystemRandom.h"

#include <cmath>

void SystemRandom::seed(double seed)
{
    // Seeds are times of day in seconds; milliseconds keep two starts within
    // the same second from drawing alike.
    m_generator.seed(static_cast<quint32>(std::llround(std::fabs(seed) * 1000.0)));
}

double SystemRandom::next()
{
    return m_generator.generateDouble();
}
