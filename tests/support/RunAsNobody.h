// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringList>

// Root may read and run any file, so a test of what a user may not do proves
// nothing when the suite runs as root. There this runs the current test again
// in a child process as the user "nobody", makes the child's outcome this
// test's, and returns true: the caller then returns at once. For anyone else
// it returns false and the test goes on as it is.
//
// Nobody may not be able to reach the build (a clone in /root, or in a
// mktemp folder, is private), so the child runs a copy of the test program
// from a folder of its own under /tmp, removed afterwards. `shipped` names
// the files that ship beside the program (below the staging folder) that the
// case reads; the child finds copies of them there. Where the test cannot be
// run as nobody at all (no such user, no way to switch to it), it is
// skipped, and says why.
//
//     if (rerunAsNobody({u"x/o.cjs"_s}))
//         return;
bool rerunAsNobody(const QStringList &shipped = {});
