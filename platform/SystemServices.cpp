// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/SystemServices.h"

#include "keystore/IniRegistryStore.h"
#include "keystore/UserFolders.h"
#include "platform/Dialogs.h"
#include "platform/IniSettingsStore.h"
#include "platform/SystemClock.h"
#include "platform/SystemRandom.h"
#include "platform/SystemShell.h"

#include <QCoreApplication>

// Members are built in declaration order; the printers come later, in the body, because they need
// the application folder.
SystemServices::SystemServices(std::unique_ptr<Dialogs> dialogs,
                               SystemPrinterCollection::PrintService printService)
    : m_dialogs(std::move(dialogs)), m_shell(std::make_unique<SystemShell>()),
      // The user's own configuration folder ($XDG_CONFIG_HOME, else ~/.config).
      m_settings(std::make_unique<IniSettingsStore>(UserFolders::configHome())),
      m_clock(std::make_unique<SystemClock>()), m_random(std::make_unique<SystemRandom>()),
      m_registry(std::make_unique<IniRegistryStore>())
{
    // Set before the printer collection is created, which copies this folder.
    m_platform.applicationFolder = QCoreApplication::applicationDirPath();
    m_printers = std::make_unique<SystemPrinterCollection>(m_platform.applicationFolder,
                                                           std::move(printService));
    // The platform holds plain pointers into the owned services; being declared last, it is
    // destroyed first, so they never outlive what they point to.
    m_platform.dialogs = m_dialogs.get();
    m_platform.shell = m_shell.get();
    m_platform.settings = m_settings.get();
    m_platform.clock = m_clock.get();
    m_platform.random = m_random.get();
    m_platform.registry = m_registry.get();
    m_platform.printers = m_printers.get();
}

// Defined here, where the forward-declared service types are complete, so each unique_ptr can
// delete its object.
SystemServices::~SystemServices() = default;
