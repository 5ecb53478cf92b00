// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/SettingsStore.h"

// The settings store as INI files in one folder (the user's configuration
// folder in the real program): one file per application name, one INI
// section per section, one entry per key. A name that holds anything but a
// regular file (a pipe, a device) is neither read nor written.
class IniSettingsStore : public SettingsStore
{
public:
    explicit IniSettingsStore(QString folder);

    QString ReadSetting(QString appName, QString section, QString key,
                        QString defaultText) const override;
    bool WriteSetting(QString appName, QString section, QString key, QString text) override;

    QString fileFor(const QString &appName) const;

private:
    QString m_folder;
};
