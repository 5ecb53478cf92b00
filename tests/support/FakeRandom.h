// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/RandomSource.h"

#include <deque>
#include <vector>

// Draws preset numbers in turn (0.5 once they run out) and records the seeds.
class FakeRandom : public RandomSource
{
public:
    void seed(double value) override { seeds.push_back(value); }
    double next() override
    {
        if (draws.empty())
            return 0.5;
        const double value = draws.front();
        draws.pop_front();
        return value;
    }

    std::deque<double> draws;
    std::vector<double> seeds;
};
