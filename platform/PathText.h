// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// A path without the slashes that may end it ("/data/eps//" gives
// "/data/eps"); the root keeps its own.
inline QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}
