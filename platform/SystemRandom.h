// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/RandomSource.h"

#include <QRandomGenerator>

// Qt's pseudo-random generator; the same seed gives the same sequence.
class SystemRandom : public RandomSource
{
public:
    void seed(double seed) override;
    double next() override;

private:
    QRandomGenerator m_generator;
};
