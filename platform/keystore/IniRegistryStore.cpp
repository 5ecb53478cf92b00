/*
 * A RegistryStore kept as INI files under one root folder: each key is one file whose path mirrors
 * the key's names, and each value is an entry in that file. fileOf() maps and checks a key path,
 * and every operation goes through it first. A key must be created with createKey() before
 * writeValue() can store values in it.
 */
#include "platform/keystore/IniRegistryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <utility>

using namespace Qt::StringLiterals;

IniRegistryStore::IniRegistryStore() : m_root(defaultRoot()) {}

IniRegistryStore::IniRegistryStore(QString root) : m_root(std::move(root)) {}

QString IniRegistryStore::defaultRoot()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or relative XDG_CONFIG_HOME falls back to ~/.config.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + u"/.config"_s;
    return config + u"/quillmark-registry"_s;
}

QString IniRegistryStore::fileOf(const QString &keyPath) const
{
    const QStringList names = keyPath.split(u'\\');
    for (const QString &name : names) {
        // Empty, "." and ".." names and names holding "/" or NUL are refused, so every file stays
        // below m_root. An empty path, or one ending in "\", splits into an empty name and is
        // refused too.
        if (name.isEmpty() || name == u"."_s || name == u".."_s || name.contains(u'/') ||
            name.contains(QChar(u'\0')))
            return {};
    }
    // For example, "Software\Quillmark PDF Writer" maps to <root>/Software/Quillmark PDF
    // Writer.ini.
    return m_root + u'/' + names.join(u'/') + u".ini"_s;
}

bool IniRegistryStore::keyExists(const QString &keyPath) const
{
    const QString file = fileOf(keyPath);
    return !file.isEmpty() && QFileInfo(file).isFile();
}

QString IniRegistryStore::createKey(const QString &keyPath)
{
    const QString file = fileOf(keyPath);
    if (file.isEmpty())
        return u"The key name \"%1\" is not valid."_s.arg(keyPath);
    // Creating a key that already exists succeeds and leaves its values alone.
    if (keyExists(keyPath))
        return {};
    const QString folder = QFileInfo(file).path();
    if (!QDir().mkpath(folder))
        return u"The folder %1 cannot be created."_s.arg(folder);
    // QSaveFile writes the empty file under a temporary name and renames it on commit(), so a
    // failure leaves no partial file.
    QSaveFile empty(file);
    if (!empty.open(QIODevice::WriteOnly) || !empty.commit())
        return u"%1 cannot be created: %2"_s.arg(file, empty.errorString());
    return {};
}

QString IniRegistryStore::writeValue(const QString &keyPath, const QString &name,
                                     const QString &value)
{
    const QString file = fileOf(keyPath);
    if (file.isEmpty())
        return u"The key name \"%1\" is not valid."_s.arg(keyPath);
    if (!keyExists(keyPath))
        return u"The key %1 does not exist."_s.arg(keyPath);
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue(name, value);
    // sync() writes to disk now, so status() can report a failed write.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        return u"%1 cannot be written."_s.arg(file);
    return {};
}

std::optional<QString> IniRegistryStore::readValue(const QString &keyPath,
                                                   const QString &name) const
{
    const QString file = fileOf(keyPath);
    // An invalid path gives an empty file name, which keyExists() reports as missing.
    if (!keyExists(keyPath))
        return std::nullopt;
    const QSettings ini(file, QSettings::IniFormat);
    if (!ini.contains(name))
        return std::nullopt;
    return ini.value(name).toString();
}
