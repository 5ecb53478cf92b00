// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class Dialogs;

// The modal folder chooser with the given title. Returns the chosen folder
// without a trailing "/" (the root stays "/"), or "" when the user cancels.
QCoro::Task<QString> BrowseForFolder(Dialogs &dialogs, QString title);
