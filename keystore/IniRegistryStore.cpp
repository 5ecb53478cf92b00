// SPDX-License-Identifier: GPL-3.0-or-later

#include "keystore/IniRegistryStore.h"

#include "keystore/UserFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QSettings>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

QString writeEmptyFile(const QString &file)
{
    QSaveFile empty(file);
    if (!empty.open(QIODevice::WriteOnly) || !empty.commit())
        return u"%1 cannot be created: %2"_s.arg(file, empty.errorString());
    return {};
}

// Qt parses an INI file once and hands that parse to every later QSettings
// of the file while the file keeps its size and time, without the parse's
// status: from the second reader on, a damaged file would pass for sound. So
// the verdict is kept here, under the same stamp as Qt's parse.
bool damaged(const QSettings &ini, const QString &file)
{
    using Stamp = std::pair<qint64, QDateTime>;
    static QMutex mutex;
    static QHash<QString, Stamp> known;
    const QFileInfo info(file);
    const Stamp stamp{info.size(), info.lastModified()};
    const QMutexLocker lock(&mutex);
    if (ini.status() == QSettings::FormatError) {
        known.insert(file, stamp);
        return true;
    }
    const auto found = known.constFind(file);
    if (found == known.cend())
        return false;
    if (*found == stamp)
        return true;
    known.erase(found);
    return false;
}

} // namespace

IniRegistryStore::IniRegistryStore() : m_root(defaultRoot()) {}

IniRegistryStore::IniRegistryStore(QString root) : m_root(std::move(root)) {}

QString IniRegistryStore::defaultRoot()
{
    const QString chosen = qEnvironmentVariable(RootVariable);
    if (!chosen.isEmpty())
        return chosen;
    return UserFolders::configHome() + u"/quillmark-registry"_s;
}

QString IniRegistryStore::fileOf(const QString &keyPath) const
{
    const QStringList names = keyPath.split(u'\\');
    for (const QString &name : names) {
        if (name.isEmpty() || name == u"."_s || name == u".."_s || name.contains(u'/') ||
            name.contains(QChar(u'\0')))
            return {};
    }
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
    if (keyExists(keyPath))
        return {};
    const QString folder = QFileInfo(file).path();
    if (!QDir().mkpath(folder))
        return u"The folder %1 cannot be created."_s.arg(folder);
    return writeEmptyFile(file);
}

QString IniRegistryStore::writeValue(const QString &keyPath, const QString &name,
                                     const QString &value)
{
    const QString file = fileOf(keyPath);
    if (file.isEmpty())
        return u"The key name \"%1\" is not valid."_s.arg(keyPath);
    if (!keyExists(keyPath))
        return u"The key %1 does not exist."_s.arg(keyPath);
    // Qt would merge the new value into whatever it made of a damaged file
    // and then report the write as failed, every time; the damaged values
    // read as nothing anyway, so the file starts afresh.
    if (damaged(QSettings(file, QSettings::IniFormat), file)) {
        if (QString why = writeEmptyFile(file); !why.isEmpty())
            return why;
    }
    QSettings ini(file, QSettings::IniFormat);
    // Each write rewrites, syncs and renames the whole file under a lock, and
    // a batch stores the same flags again for every file; a value the file
    // already holds is left as it is.
    if (ini.contains(name) && ini.value(name).toString() == value)
        return {};
    ini.setValue(name, value);
    ini.sync();
    if (ini.status() != QSettings::NoError)
        return u"%1 cannot be written."_s.arg(file);
    return {};
}

std::optional<QString> IniRegistryStore::readValue(const QString &keyPath,
                                                   const QString &name) const
{
    const QString file = fileOf(keyPath);
    if (!keyExists(keyPath))
        return std::nullopt;
    const QSettings ini(file, QSettings::IniFormat);
    // Half a damaged file is no better than none of it.
    if (damaged(ini, file) || !ini.contains(name))
        return std::nullopt;
    return ini.value(name).toString();
}
