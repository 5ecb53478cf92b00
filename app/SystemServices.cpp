#include "app/SystemServices.h"

#include "platform/IniRegistryStore.h"
#include "platform/SystemPrinterCollection.h"
#include "platform/WidgetDialogs.h"

#include <QCoreApplication>

SystemServices::SystemServices() : m_dialogs(std::make_unique<WidgetDialogs>())
{
    m_platform.applicationFolder = QCoreApplication::applicationDirPath();
    m_platform.dialogs = m_dialogs.get();
    m_registry = std::make_unique<IniRegistryStore>();
    m_platform.registry = m_registry.get();
    m_printers =
        std::make_unique<SystemPrinterCollection>(m_platform.applicationFolder, *m_registry);
    m_platform.printers = m_printers.get();
}

SystemServices::~SystemServices() = default;
