#include "app/SystemServices.h"

#include "platform/WidgetDialogs.h"

#include <QCoreApplication>

SystemServices::SystemServices() : m_dialogs(std::make_unique<WidgetDialogs>())
{
    m_platform.applicationFolder = QCoreApplication::applicationDirPath();
    m_platform.dialogs = m_dialogs.get();
}

SystemServices::~SystemServices() = default;
