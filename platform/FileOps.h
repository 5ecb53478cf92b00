// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Whether an ordinary file stands at `path`: folders and hidden files do not
// count, as the staging waits expect.
bool FileExists(const QString &path);

// Deletes the file, or every file matching a wildcard name ("*", "?") in the
// last part of the path. Every error is ignored: a missing file, a file in
// use, a folder without permission all leave nothing behind to handle.
void DeleteFileQuietly(const QString &path);
