// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/ScriptRasteriserOptions.h"

#include "convert/ScriptSettings.h"

std::chrono::milliseconds ScriptRasteriserOptions::defaultBound()
{
    using namespace std::chrono_literals;
    // With no EPS2JPG_TIMEOUT set, the 120 s limit gives a 150 s bound.
    return ScriptSettings::defaultTimeLimit() + 30s;
}
