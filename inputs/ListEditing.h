// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoro/QCoroTask>
#include <QStringView>

class Dialogs;
class InputList;

// The one step of "Clear List", by the number its error box shows.
enum class ClearListStep : int
{
    ClearRows = 100,
};

// The Delete key and a double-click on the list: removes the row at
// `currentPosition` (1-based). Without a current row nothing happens and
// nothing is shown; these two never report an error.
void RemoveCurrentRow(InputList &list, int currentPosition);

// "Clear List": removes every row. A failure is shown in the error report box.
QCoro::Task<> ClearList(InputList &list, Dialogs &dialogs);
// The name the "Application Error" box gives "Clear List".
inline constexpr QStringView ClearListErrorLocation = u"PushButton6_Click";
