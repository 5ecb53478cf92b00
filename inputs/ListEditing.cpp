// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputs/ListEditing.h"

#include "core/ErrorTrap.h"
#include "inputs/InputList.h"

using namespace Qt::StringLiterals;

void RemoveCurrentRow(InputList &list, int currentPosition)
{
    // A key press or a double-click is no place for an error box: a missing
    // current row, or any other failure, leaves the list as it was.
    try {
        list.remove(currentPosition);
    } catch (...) {
    }
}

QCoro::Task<> ClearList(InputList &list, Dialogs &dialogs)
{
    ErrorTrap trap(dialogs, ClearListErrorLocation.toString());
    co_await trap.step(ClearListStep::ClearRows, [&] { list.clear(); });
}
