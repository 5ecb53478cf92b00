#include "app/SystemServices.h"

#include "platform/SystemShell.h"
#include "platform/WidgetDialogs.h"

#include <QCoreApplication>

SystemServices::SystemServices() : m_dialogs(std::make_unique<WidgetDialogs>())
{
    m_platform.applicationFolder = QCoreApplication::applicationDirPath();
    m_platform.dialogs = m_dialogs.get();
    m_shell = std::make_unique<SystemShell>();
    m_platform.shell = m_shell.get();
}

SystemServices::~SystemServices() = default;
