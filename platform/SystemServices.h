// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Platform.h"
#include "platform/SystemPrinterCollection.h"

#include <memory>

class SystemShell;
class IniSettingsStore;
class SystemClock;
class SystemRandom;
class IniRegistryStore;

// The real services of this system, owned for the program's lifetime. The
// front end brings what only it can provide: its dialogs, and the print
// service's printers when it can print on them.
class SystemServices
{
public:
    explicit SystemServices(std::unique_ptr<Dialogs> dialogs,
                            SystemPrinterCollection::PrintService printService = {});
    ~SystemServices();

    const Platform &platform() const { return m_platform; }

private:
    std::unique_ptr<Dialogs> m_dialogs;
    std::unique_ptr<SystemShell> m_shell;
    std::unique_ptr<IniSettingsStore> m_settings;
    std::unique_ptr<SystemClock> m_clock;
    std::unique_ptr<SystemRandom> m_random;
    std::unique_ptr<IniRegistryStore> m_registry;
    std::unique_ptr<SystemPrinterCollection> m_printers;
    Platform m_platform;
};
