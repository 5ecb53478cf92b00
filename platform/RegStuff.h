#pragma once

// RegStuff: the registry calls RegCreateKeyExA, RegSetValueExA and RegCloseKey
// over the per-user key store.

#include "platform/keystore/RegistryStore.h"

#include <QString>
#include <QtGlobal>

// The registry calls of the printer handshake, over the per-user key store.
// They keep the roles and the result convention of the system calls they are
// named after (0 is success, otherwise an error code), and take the store
// they work on first. Values are text, stored whole: no length is passed, so
// no path can be cut short.

using HKEY = RegistryStore::Handle;

inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001;

inline constexpr quint32 REG_OPTION_NON_VOLATILE = 0;
inline constexpr quint32 REG_CREATED_NEW_KEY = 1;
inline constexpr quint32 REG_OPENED_EXISTING_KEY = 2;
inline constexpr quint32 REG_SZ = 1;

inline constexpr qint32 ERROR_SUCCESS = 0;
inline constexpr qint32 ERROR_ACCESS_DENIED = 5;
inline constexpr qint32 ERROR_INVALID_HANDLE = 6;
inline constexpr qint32 ERROR_INVALID_PARAMETER = 87;

// Opens the key `subKey` under `root` (HKEY_CURRENT_USER or an open key),
// creating it when it is missing. On success `result` receives a new handle
// and `disposition` whether the key was created or opened; on failure both
// keep what they held. The class, access mask and security attributes are
// accepted for their roles only: the store has no classes and no rights of
// its own. `why`, when given, receives the store's reason for a failure.
qint32 RegCreateKeyExA(RegistryStore &store, HKEY root, const QString &subKey, quint32 reserved,
                       const char *className, quint32 options, quint32 samDesired,
                       const void *securityAttributes, HKEY *result, quint32 *disposition,
                       QString *why = nullptr);

// Writes the text value `valueName` of an open key. Only REG_SZ is stored.
qint32 RegSetValueExA(RegistryStore &store, HKEY key, const QString &valueName, quint32 reserved,
                      quint32 type, const QString &data, QString *why = nullptr);

qint32 RegCloseKey(RegistryStore &store, HKEY key);
