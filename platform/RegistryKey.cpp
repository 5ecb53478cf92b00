// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/RegistryKey.h"

#include "keystore/RegistryStore.h"

using namespace Qt::StringLiterals;

RegistryKey RegistryKey::openOrCreate(RegistryStore &store, const QString &keyPath)
{
    RegistryKey key;
    // Checked before creating, since afterwards the key exists either way and created() could not
    // tell.
    const bool existed = store.keyExists(keyPath);
    key.m_failure = store.createKey(keyPath);
    // On failure m_store stays null, so isOpen() is false and setText() refuses.
    if (!key.m_failure.isEmpty())
        return key;
    key.m_store = &store;
    key.m_keyPath = keyPath;
    key.m_created = !existed;
    return key;
}

std::optional<QString> RegistryKey::setText(const QString &name, const QString &value)
{
    if (!m_store)
        return u"The key is not open."_s;
    const QString failure = m_store->writeValue(m_keyPath, name, value);
    if (!failure.isEmpty())
        return failure;
    return std::nullopt;
}

bool RegistryKey::close()
{
    const bool wasOpen = isOpen();
    // Only forgets the store; nothing is released in it, and later setText() calls fail.
    m_store = nullptr;
    return wasOpen;
}
