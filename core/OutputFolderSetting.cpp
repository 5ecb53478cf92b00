// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/OutputFolderSetting.h"

#include "core/StartupRoutines.h"
#include "platform/SettingsStore.h"

using namespace Qt::StringLiterals;

namespace {

// Application, section and key together name the one stored value; read and write must use the
// same three.
const QString AppName = u"Quillmark"_s;
const QString Section = u"Pressling"_s;
const QString Key = u"Output Folder"_s;

} // namespace

namespace OutputFolderSetting {

QString read(const SettingsStore &settings)
{
    // DefaultOutputFolder() is evaluated on every read, even when a value is stored.
    return settings.ReadSetting(AppName, Section, Key, DefaultOutputFolder());
}

bool write(SettingsStore &settings, const QString &folderText)
{
    return settings.WriteSetting(AppName, Section, Key, folderText);
}

} // namespace OutputFolderSetting
