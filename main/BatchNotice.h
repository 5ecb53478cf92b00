// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The end of a command-line run said on the desktop, for a run started from
// a file manager ("Convert to PDF"), which has no terminal to write to.

// How the run went, or why it was refused (`refusal` not empty); called in
// the run's own application.
void notifyBatchEnd(int converted, int failed, const QString &outputFolder, const QString &refusal);

// Why a run was refused before it started (e.g. no file selected), when no
// application is there yet: makes its own, without a display.
void notifyRefusal(char *program, const QString &why);
