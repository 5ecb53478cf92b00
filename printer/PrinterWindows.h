// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "DecodedImage.h"

#include <memory>
#include <QString>

class QCoreApplication;

// What the printer needs of Qt's GUI libraries: its save dialog, its
// preferences window and the readers of images other than JPEG and plain PNG.
// They live in a module beside the program, loaded on first use: the printer
// starts once per page, and loading the GUI libraries takes longer than
// printing most pages. Every function throws std::runtime_error, with a
// one-line reason, when the module cannot be loaded.
namespace PrinterWindows {

// The application a window needs; made before any window is shown.
std::unique_ptr<QCoreApplication> application(int &argc, char **argv);

// Shows the preferences window until it is closed.
void showPreferences();

// Asks where the PDF goes, proposing `proposal`: the chosen path, or "" when
// the user cancels.
QString askWhereToSave(const QString &proposal);

// Decodes an image of any format Qt reads. Throws std::runtime_error when
// the image cannot be read.
DecodedImage decode(const QByteArray &file);

} // namespace PrinterWindows
