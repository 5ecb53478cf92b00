#pragma once

#include <map>
#include <optional>
#include <QString>
#include <QtGlobal>

// The per-user key store that the program and the PDF printer share. A key is
// a path of names joined by "\" ("Software\Quillmark PDF Writer"); each key
// holds named text values, stored whole.
//
// Besides the keys themselves the store hands out handles to open keys, the
// way RegCreateKeyExA and RegCloseKey use them.
class RegistryStore
{
public:
    using Handle = quint32;

    virtual ~RegistryStore() = default;

    virtual bool keyExists(const QString &keyPath) const = 0;

    // Each returns "" on success, otherwise why it failed, in one line.
    virtual QString createKey(const QString &keyPath) = 0;
    virtual QString writeValue(const QString &keyPath, const QString &name,
                               const QString &value) = 0;

    // The value, or nothing when the key or the value is missing.
    virtual std::optional<QString> readValue(const QString &keyPath, const QString &name) const = 0;

    // A new handle for an open key; handles are never 0 and never reused.
    Handle openHandle(const QString &keyPath);
    // The key a handle stands for, or nothing once it is closed.
    std::optional<QString> keyOf(Handle handle) const;
    // False when the handle was not open.
    bool closeHandle(Handle handle);

private:
    std::map<Handle, QString> m_open;
    Handle m_nextHandle = 0x100;
};
