// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The main window as the commands see it. The conversion run (convert/) and
// the list commands (inputs/) reach the window only through this, so that
// they carry no widget and a test can drive them with a fake window.
class CommandWindow
{
public:
    // Pointer states.
    enum Pointer : int
    {
        DefaultPointer = 0,
        BusyPointer = 11,
        CustomPointer = 99,
    };

    virtual ~CommandWindow() = default;

    virtual QString outputFolderText() const = 0;
    virtual void setProgress(double value) = 0;

    virtual int mousePointer() const = 0;
    virtual void setMousePointer(int state) = 0;

    // The pointer shown over every window of the program while not 0.
    virtual void setScreenPointer(int state) = 0;
};
