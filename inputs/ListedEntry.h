// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// An entry of the list for as long as it is there: a removed entry's number
// is never given to another, so a run's results find their own entry
// whatever was removed, added or cleared meanwhile.
using EntryId = quint64;

// An entry as a run takes it: which one, and its path.
struct ListedEntry
{
    EntryId id = 0;
    QString path;
    bool operator==(const ListedEntry &) const = default;
};
