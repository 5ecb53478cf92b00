// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/Lifetime.h"
#include "inputs/ScanStop.h"

#include <optional>
#include <QCoro/QCoroTask>
#include <QStringList>

// Returns `set` (folders ending in "/") followed by all their subfolders,
// breadth first: first every direct subfolder of the set's folders, in the
// order of the parents and then of the listing, then the level below, and so
// on (with `recurse` unset, only the direct subfolders). Hidden folders and
// names holding "?" are not entered. A link to a folder is entered wherever it
// leads, but no folder twice (however many links lead to it), so a link back
// up the tree or a cycle of links ends there.
//
// The window stays live while a large tree is collected. When the owner
// watched goes away, or the user stops the scan, the collection stops early.
QCoro::Task<QStringList> CollectSubfolders(QStringList set, bool recurse,
                                           std::optional<Lifetime::Watch> owner = std::nullopt,
                                           std::optional<ScanStop::Watch> stop = std::nullopt);
