// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A seedable pseudo-random generator, behind a seam so tests can decide what
// is drawn.
class RandomSource
{
public:
    virtual ~RandomSource() = default;

    virtual void seed(double seed) = 0;

    // The next number r of the sequence, 0 <= r < 1.
    virtual double next() = 0;
};
