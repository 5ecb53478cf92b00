// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdlib>

// Whether a window can be shown at all: a display server to talk to, or a Qt
// platform chosen outright (offscreen in tests and batches).
inline bool displayAvailable()
{
    const auto set = [](const char *name) {
        const char *value = std::getenv(name);
        return value && *value;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}
