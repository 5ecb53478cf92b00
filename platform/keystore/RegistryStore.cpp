/*
 * Handles map to the key paths they were opened for. Numbers come from a counter that starts at
 * 0x100 and only rises, and opening one key twice gives two distinct handles.
 */
#include "platform/keystore/RegistryStore.h"

RegistryStore::Handle RegistryStore::openHandle(const QString &keyPath)
{
    const Handle handle = m_nextHandle++;
    m_open.emplace(handle, keyPath);
    return handle;
}

std::optional<QString> RegistryStore::keyOf(Handle handle) const
{
    const auto found = m_open.find(handle);
    if (found == m_open.end())
        return std::nullopt;
    return found->second;
}

bool RegistryStore::closeHandle(Handle handle)
{
    // A second close of the same handle returns false.
    return m_open.erase(handle) > 0;
}
