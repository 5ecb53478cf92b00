// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <QCursor>
#include <QString>

// Loads a pointer in the Windows cursor format (.CUR): the first image of the
// file with the hot spot its directory entry names. Nothing comes back for a
// file that cannot be read, is not a cursor, or whose image does not decode.
std::optional<QCursor> LoadCursorFile(const QString &path);
