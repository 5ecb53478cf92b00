// SPDX-License-Identifier: GPL-3.0-or-later

#include "inputs/BrowseForFolder.h"

#include "platform/Dialogs.h"
#include "platform/PathText.h"

QCoro::Task<QString> BrowseForFolder(Dialogs &dialogs, QString title)
{
    // The dialog's answer has its trailing slashes stripped before it is returned.
    co_return withoutTrailingSlashes(co_await dialogs.browseForFolder(title));
}
