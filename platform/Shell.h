// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QtGlobal>

// The desktop shell: starts programs and opens folders, documents and
// addresses. Results follow the shell's convention: above 32 the request was
// accepted; 0 to 32 are failure codes (2 no such file, 3 no such folder,
// 5 permission denied, 8 out of memory, 11 not an executable format, 31 no
// opener for the type).
class Shell
{
public:
    virtual ~Shell() = default;

    // An executable file is started directly (no shell) in `folder`, a
    // folder or a document is handed to the desktop's opener; either runs on
    // its own, detached, and is never waited for (the conversion's children
    // are ChildProcess's). A file text in double quotes loses the quotes.
    virtual qint32 shellExecute(QString verb, QString file, QString parameters, QString folder,
                                int showCommand) = 0;

    // Hands an address, folder or document to the desktop's opener, detached,
    // without waiting or looking at the result.
    virtual void openDetached(QString target) = 0;
};
