// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/CommandWindow.h"

#include <vector>

// A window without widgets that remembers every value the commands set.
class FakeCommandWindow : public CommandWindow
{
public:
    QString outputFolderText() const override { return folderText; }
    // Every value is appended, so a test can check the whole sequence of progress and not only the
    // last one.
    void setProgress(double value) override { progress.push_back(value); }
    int mousePointer() const override { return pointer; }
    // mousePointer reads back the last value set, while pointerHistory keeps each one in order, so
    // a pointer made busy and then restored still shows.
    void setMousePointer(int state) override
    {
        pointer = state;
        pointerHistory.push_back(state);
    }
    // The screen pointer is only recorded; there is no current value to read back.
    void setScreenPointer(int state) override { screenPointerHistory.push_back(state); }

    QString folderText = QStringLiteral("/out/");
    // A read before any set sees DefaultPointer.
    int pointer = DefaultPointer;
    std::vector<double> progress;
    std::vector<int> pointerHistory;
    std::vector<int> screenPointerHistory;
};
