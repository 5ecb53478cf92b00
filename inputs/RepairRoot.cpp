// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputs/RepairRoot.h"

// Only a leading double slash loses one: "//etc" becomes "/etc", while "/a//b" stays as it is.
QString RepairRoot(const QString &path)
{
    if (path.startsWith(QLatin1String("//")))
        return path.mid(1);
    return path;
}
