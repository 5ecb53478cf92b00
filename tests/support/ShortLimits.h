// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>

// The stages' time limits in tests: long enough for a busy machine running
// the sanitizer build, short enough that a printer or script that never
// answers fails its test within seconds rather than after the program's two
// minutes. Every test program passes them on to what it starts (TestMain).
namespace ShortLimits {

// How long a print job may take (PRESSLING_JOB_TIMEOUT for the program). A
// job takes well under a second, and under two on a busy sanitizer build.
inline constexpr std::chrono::seconds printJob{5};

// How long the rasterising script may take (its EPS2JPG_TIMEOUT).
inline constexpr std::chrono::seconds script{20};

} // namespace ShortLimits
