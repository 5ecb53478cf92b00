/*
 * Builds every real service once and publishes it through one Platform value of plain pointers.
 * The unique pointers below keep ownership, and the Platform only lends them out. The application
 * folder is set first because the printer collection is built from it.
 */
#include "app/SystemServices.h"

#include "platform/IniRegistryStore.h"
#include "platform/IniSettingsStore.h"
#include "platform/SystemClock.h"
#include "platform/SystemPrinterCollection.h"
#include "platform/SystemRandom.h"
#include "platform/SystemShell.h"
#include "platform/WidgetDialogs.h"

#include <QCoreApplication>
#include <QStandardPaths>

SystemServices::SystemServices() : m_dialogs(std::make_unique<WidgetDialogs>())
{
    m_platform.applicationFolder = QCoreApplication::applicationDirPath();
    m_platform.dialogs = m_dialogs.get();
    m_shell = std::make_unique<SystemShell>();
    m_platform.shell = m_shell.get();

    // The user's own configuration folder ($XDG_CONFIG_HOME, else ~/.config).
    m_settings = std::make_unique<IniSettingsStore>(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    m_clock = std::make_unique<SystemClock>();
    m_random = std::make_unique<SystemRandom>();
    m_platform.settings = m_settings.get();
    m_platform.clock = m_clock.get();
    m_platform.random = m_random.get();
    m_registry = std::make_unique<IniRegistryStore>();
    m_platform.registry = m_registry.get();
    // The collection is handed the registry by reference, so the registry has to exist before it
    // and outlive it.
    m_printers =
        std::make_unique<SystemPrinterCollection>(m_platform.applicationFolder, *m_registry);
    m_platform.printers = m_printers.get();
}

SystemServices::~SystemServices() = default;
