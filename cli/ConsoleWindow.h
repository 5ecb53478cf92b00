#pragma once

#include "platform/CommandWindow.h"

// The window as the command line stands in for it: a fixed output folder and
// nothing to show for the bar or the pointers.
class ConsoleWindow : public CommandWindow
{
public:
    explicit ConsoleWindow(QString outputFolder) : m_outputFolder(std::move(outputFolder)) {}

    QString outputFolderText() const override { return m_outputFolder; }
    void setProgress(double) override {}
    int mousePointer() const override { return m_pointer; }
    void setMousePointer(int state) override { m_pointer = state; }
    void setScreenPointer(int) override {}

private:
    QString m_outputFolder;
    int m_pointer = DefaultPointer;
};
