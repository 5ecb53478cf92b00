// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/StagingFolder.h"

#include "platform/HeldFolder.h"

using namespace Qt::StringLiterals;

namespace StagingFolder {

// `why` must not be null. When the folder is not held, a sentence on the staging rule is appended
// to whatever open left in it.
HeldFolder hold(const QString &folder, QString *why)
{
    HeldFolder held = HeldFolder::open(folder, HeldFolder::Missing::Create, why);
    if (!held.isHeld())
        *why += u" Pressling stages files only in a folder of your own that nobody else can "
                u"write to, nor to a folder above it."_s;
    return held;
}

// The HeldFolder is dropped on return, so the folder is created and checked but not kept held;
// returns `why` as hold left it.
QString makePrivate(const QString &folder)
{
    QString why;
    hold(folder, &why);
    return why;
}

} // namespace StagingFolder
