// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The output folder text is a plain prefix of every PDF path (see
// outputPathFor); the folder the PDFs land in is its part up to the last "/".
QString outputFolderOf(const QString &folderText);

// The folder text a run builds its PDF paths on. A text that names an
// existing folder but lacks the closing "/" means that folder: a typed
// "/home/ann/figures" puts the PDFs into figures/, not beside it as
// "figureschart.pdf". Any other text stays the plain prefix it is.
QString folderTextForRun(const QString &folderText);

// Why the PDFs cannot go where the folder text sends them: the folder is
// missing, is not a folder, or may not be written to; "" when they can.
// Asked once before a run, so that a bad folder gives one message rather than
// one failure per file.
QString whyOutputFolderUnusable(const QString &folderText);
