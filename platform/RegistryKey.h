// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <QString>

class RegistryStore;

// One open key of the per-user key store, for writing its text values.
// Opening creates the key when it is missing. Failures come back as values
// holding the store's own reason, never as exceptions.
class RegistryKey
{
public:
    // Opens the key `keyPath` ("Software\Quillmark PDF Writer"), creating it
    // when it is missing. A key that could not be opened is closed and tells
    // why in failure().
    static RegistryKey openOrCreate(RegistryStore &store, const QString &keyPath);

    bool isOpen() const { return m_store != nullptr; }
    // Whether this open made the key; false when it was there already.
    bool created() const { return m_created; }
    // Why the key could not be opened; "" for a key that opened.
    const QString &failure() const { return m_failure; }

    // Writes the text value `name`, stored whole. Nothing on success,
    // otherwise why it was not written: a closed key writes nothing.
    std::optional<QString> setText(const QString &name, const QString &value);

    // Later writes fail. False when the key was not open.
    bool close();

private:
    RegistryStore *m_store = nullptr;
    QString m_keyPath;
    QString m_failure;
    bool m_created = false;
};
