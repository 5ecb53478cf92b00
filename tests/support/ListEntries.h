// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "inputs/InputList.h"

#include <QStringList>

// Every entry of the list, in order, read through its public positions.
inline QStringList entries(const InputList &list)
{
    QStringList all;
    for (int i = 1; i <= list.count(); ++i)
        all.append(list.entry(i));
    return all;
}
