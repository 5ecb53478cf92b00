#pragma once

#include "platform/Platform.h"

#include <memory>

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
    Platform m_platform;
};
