// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <QString>

// The per-user key store that the program and the PDF printer share. A key is
// a path of names joined by "\" ("Software\Quillmark PDF Writer"); each key
// holds named text values, stored whole.
class RegistryStore
{
public:
    virtual ~RegistryStore() = default;

    virtual bool keyExists(const QString &keyPath) const = 0;

    // Each returns "" on success, otherwise why it failed, in one line.
    virtual QString createKey(const QString &keyPath) = 0;
    virtual QString writeValue(const QString &keyPath, const QString &name,
                               const QString &value) = 0;

    // The value, or nothing when the key or the value is missing.
    virtual std::optional<QString> readValue(const QString &keyPath, const QString &name) const = 0;
};
