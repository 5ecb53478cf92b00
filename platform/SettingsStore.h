// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The per-user store of the few values the program remembers between runs.
// A value is addressed by application name, section and key, and is stored
// and read back as the very same text: no trimming, no conversion.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    // The stored text, or `defaultText` when nothing is stored under this
    // address. An empty stored text is a value and comes back empty. Reading
    // creates nothing.
    virtual QString ReadSetting(QString appName, QString section, QString key,
                                QString defaultText) const = 0;

    // Stores `text` whole under this address, replacing any earlier value.
    // Returns false when the store could not be written.
    virtual bool WriteSetting(QString appName, QString section, QString key, QString text) = 0;
};
