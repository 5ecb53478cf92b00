// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/IniSettingsStore.h"

#include <QFileInfo>
#include <QSettings>
#include <utility>

using namespace Qt::StringLiterals;

IniSettingsStore::IniSettingsStore(QString folder) : m_folder(std::move(folder)) {}

QString IniSettingsStore::fileFor(const QString &appName) const
{
    return m_folder + u'/' + appName + u".ini"_s;
}

namespace {

// Only a regular file is read or written: reading a pipe or a device planted
// at the name would wait for a writer that may never come.
bool usable(const QString &file)
{
    const QFileInfo info(file);
    return !info.exists() || info.isFile();
}

} // namespace

// QSettings escapes what INI cannot hold plainly (a leading "@", commas,
// back-slashes, line breaks, even NUL) and undoes it on reading, so every text
// comes back exactly as it was written. A fresh QSettings per call means a
// value written by another copy of the program is seen on the next read.
QString IniSettingsStore::ReadSetting(QString appName, QString section, QString key,
                                      QString defaultText) const
{
    const QString file = fileFor(appName);
    if (!usable(file))
        return defaultText;
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(section);
    if (!settings.contains(key))
        return defaultText;
    return settings.value(key).toString();
}

bool IniSettingsStore::WriteSetting(QString appName, QString section, QString key, QString text)
{
    const QString file = fileFor(appName);
    if (!usable(file))
        return false;
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(section);
    settings.setValue(key, text);
    settings.endGroup();
    settings.sync();
    return settings.status() == QSettings::NoError;
}
