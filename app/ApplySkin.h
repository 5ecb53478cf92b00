// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class QWidget;
class SkinFramework;

// The skin file, beneath the application folder.
QString SkinFilePath(const QString &applicationFolder);

// Dresses the window in the skin beside the program when there is one: the
// window and its frames, labels, check boxes and option buttons take the
// system's button-face colour, then `skin` loads the file and is applied. No
// skin file (or a hidden one): nothing is done and `skin` is not touched. A
// skin that cannot be loaded or applied leaves the window in its plain look,
// recolouring undone, and says why on the error output. Returns whether the
// window wears the skin.
bool ApplySkin(QWidget &window, SkinFramework &skin, const QString &applicationFolder);
