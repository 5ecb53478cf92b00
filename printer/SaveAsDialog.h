// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Asks where the PDF goes, proposing `proposal`. Needs a QApplication.
// Returns the chosen path, or "" when the user cancels.
QString askWhereToSave(const QString &proposal);
