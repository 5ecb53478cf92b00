/*
 * Owns the concrete services and hands them to the program only as the Platform's borrowed
 * pointers.
 */
#pragma once

#include "platform/Platform.h"

#include <memory>

class SystemShell;
class WidgetDialogs;
class IniSettingsStore;
class SystemClock;
class SystemRandom;
class IniRegistryStore;
class SystemPrinterCollection;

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
    std::unique_ptr<IniSettingsStore> m_settings;
    std::unique_ptr<SystemClock> m_clock;
    std::unique_ptr<SystemRandom> m_random;
    std::unique_ptr<IniRegistryStore> m_registry;
    std::unique_ptr<SystemPrinterCollection> m_printers;
    // Members are destroyed in reverse order, so this borrowing view, declared last, goes before
    // the services it points into.
    Platform m_platform;
};
