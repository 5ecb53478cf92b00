// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The PDF path for an input file: the output folder text, the base name of
// the file (its name before the last "."), then ".pdf". The folder text is a
// plain prefix; no separator is added. Throws RuntimeError when the file name
// has no "." and so no base name.
QString outputPathFor(const QString &folderText, const QString &inputPath);
