// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "keystore/RegistryStore.h"

// The key store on disk: one INI file per key under a per-user folder,
// "$XDG_CONFIG_HOME/quillmark-registry/Software/Quillmark PDF Writer.ini" for
// the key "Software\Quillmark PDF Writer". Values are written as UTF-8 text,
// whole, and every write replaces the file atomically, so the printer program
// reading it at the same moment sees either the old values or the new ones.
// A key file that cannot be parsed holds nothing: reads find no value in it
// and the next write starts it afresh.
class IniRegistryStore : public RegistryStore
{
public:
    // Names the folder of a private store, for a run that must not share the
    // user's printer key with another run; the program and the printer
    // program it starts both follow it.
    static constexpr const char *RootVariable = "QUILLMARK_REGISTRY_DIR";

    // The store in defaultRoot().
    IniRegistryStore();
    // A store under another folder.
    explicit IniRegistryStore(QString root);

    // $QUILLMARK_REGISTRY_DIR when it is set and not empty; otherwise
    // "$XDG_CONFIG_HOME/quillmark-registry", or "~/.config/quillmark-registry"
    // when that variable is unset or not an absolute path.
    static QString defaultRoot();

    // The INI file of a key, or "" when the key's name cannot be a path.
    QString fileOf(const QString &keyPath) const;

    bool keyExists(const QString &keyPath) const override;
    QString createKey(const QString &keyPath) override;
    QString writeValue(const QString &keyPath, const QString &name, const QString &value) override;
    std::optional<QString> readValue(const QString &keyPath, const QString &name) const override;

private:
    QString m_root;
};
