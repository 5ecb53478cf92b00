// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// A path built by joining the root folder "/" and "/" + name begins with
// "//"; the repair takes one of the two slashes away. Nothing else in the
// path is touched.
QString RepairRoot(const QString &path);
