// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The output folder text is a plain prefix of every PDF path (see
// outputPathFor); the folder the PDFs land in is its part up to the last "/".
QString outputFolderOf(const QString &folderText);

// Why the PDFs cannot go where the folder text sends them: the folder is
// missing, is not a folder, or may not be written to; "" when they can.
// Asked once before a run, so that a bad folder gives one message rather than
// one failure per file.
QString whyOutputFolderUnusable(const QString &folderText);
