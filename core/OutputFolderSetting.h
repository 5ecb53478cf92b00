// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class SettingsStore;

// The output folder last shown in the window, kept in the settings store so
// the next start shows it again. The command line converts into it when no
// folder is given and never changes it.
namespace OutputFolderSetting {

// The stored folder text as it was written, or DefaultOutputFolder() when
// nothing is stored.
QString read(const SettingsStore &settings);

// Returns false when the store could not be written.
bool write(SettingsStore &settings, const QString &folderText);

} // namespace OutputFolderSetting
