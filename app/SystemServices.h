#pragma once

#include "platform/Platform.h"

#include <memory>

class SystemShell;
class WidgetDialogs;

// The real services of this system, owned for the program's lifetime.
class SystemServices
{
public:
    SystemServices();
    ~SystemServices();

    const Platform &platform() const { return m_platform; }

private:
    std::unique_ptr<WidgetDialogs> m_dialogs;
    std::unique_ptr<SystemShell> m_shell;
    Platform m_platform;
};
