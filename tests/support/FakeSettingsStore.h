// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/SettingsStore.h"

#include <map>
#include <QStringList>
#include <tuple>

// An in-memory settings store that records every write. Set `writable` to
// false to play a store that refuses writes.
class FakeSettingsStore : public SettingsStore
{
public:
    using Address = std::tuple<QString, QString, QString>;

    QString ReadSetting(QString appName, QString section, QString key,
                        QString defaultText) const override
    {
        const auto found = values.find({appName, section, key});
        return found == values.end() ? defaultText : found->second;
    }

    bool WriteSetting(QString appName, QString section, QString key, QString text) override
    {
        writes.append(text);
        if (!writable)
            return false;
        values[{appName, section, key}] = text;
        return true;
    }

    // The value under the program's own address, if any.
    bool holdsOutputFolder() const { return values.count(outputFolder) != 0; }
    QString storedOutputFolder() const { return values.at(outputFolder); }

    inline static const Address outputFolder{
        QStringLiteral("Quillmark"), QStringLiteral("Pressling"), QStringLiteral("Output Folder")};

    std::map<Address, QString> values;
    QStringList writes;
    bool writable = true;
};
