// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/PrivateRun.h"

#include "keystore/IniRegistryStore.h"
#include "keystore/PaperSize.h"
#include "keystore/PdfWriterKey.h"
#include "keystore/UserFolders.h"
#include "platform/ChildGroups.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString LockName = u"run.lock"_s;
const QString GroupsName = u"groups"_s;

// Why the runtime folder is not this user's alone, as its owner makes it
// for a session; "" when it is.
QString whyNotOurs(const QString &runtime)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(runtime).constData(), &info) != 0)
        return QString::fromLocal8Bit(std::strerror(errno)).toLower();
    if (!S_ISDIR(info.st_mode))
        return u"it is not a folder"_s;
    if (info.st_uid != ::geteuid())
        return u"it belongs to another user"_s;
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return u"other users may write to it"_s;
    return {};
}

QString randomName()
{
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = u"run-"_s;
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof Letters) - 1)]);
    return name;
}

} // namespace

QString PrivateRun::base(QString *notice)
{
    const QString fallback = UserFolders::cacheHome() + u"/pressling/runs"_s;
    const QString runtime = UserFolders::runtimeFolder();
    if (runtime.isEmpty())
        return fallback;
    const QString why = whyNotOurs(runtime);
    if (why.isEmpty())
        return runtime + u"/pressling"_s;
    if (notice) {
        *notice = u"the runtime folder %1 (XDG_RUNTIME_DIR) is not used: %2; this run's folder "
                  u"is made in %3 instead"_s.arg(runtime, why, fallback);
    }
    return fallback;
}

PrivateRun::PrivateRun(const PrinterPreferences &preferences)
{
    m_base = HeldFolder::open(base(&m_notice), HeldFolder::Missing::Create, &m_error);
    if (!m_base.isHeld()) {
        m_error += u" A run's folder is made only where nobody else can write, nor to any "
                   u"folder above it."_s;
        return;
    }
    removeAbandoned(m_base);
    for (int attempt = 0; attempt < 100 && !m_folder.isHeld(); ++attempt) {
        bool existed = false;
        m_name = randomName();
        m_folder = m_base.makeFolder(m_name, &m_error, &existed);
        if (!m_folder.isHeld() && !existed)
            return;
    }
    if (!m_folder.isHeld())
        return;
    m_error.clear();
    m_lock = std::make_unique<QLockFile>(m_folder.handlePath() + u'/' + LockName);
    m_lock->setStaleLockTime(0);
    m_groups = ::openat(m_folder.handle(), QFile::encodeName(GroupsName).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (!m_lock->tryLock(0) || m_groups < 0) {
        m_error = u"The folder %1 for this run cannot be written."_s.arg(m_folder.path());
        return;
    }
    ChildGroups::recordIn(m_groups);
    m_staging = m_folder.makeFolder(u"ps"_s, &m_error);
    if (m_staging.isHeld())
        m_key = m_folder.makeFolder(u"key"_s, &m_error);
    if (!m_key.isHeld())
        return;
    IniRegistryStore key(keyFolder());
    if (QString why = preferences.options.write(key); !why.isEmpty())
        m_error = why;
    else
        m_error =
            key.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize, preferences.paperName);
}

PrivateRun::~PrivateRun()
{
    if (m_groups >= 0) {
        ChildGroups::stopRecordingIn(m_groups);
        ::close(m_groups);
    }
    if (!m_folder.isHeld())
        return;
    m_lock.reset();
    // What is inside goes wherever the folder is now; the name goes only
    // while it still names this folder, never a link put in its place.
    const bool stillNamed = m_folder.whyLost().isEmpty();
    m_staging = {};
    m_key = {};
    QDir(m_folder.handlePath()).removeRecursively();
    m_folder = {};
    if (stillNamed)
        ::unlinkat(m_base.handle(), QFile::encodeName(m_name).constData(), AT_REMOVEDIR);
}

void PrivateRun::removeAbandoned(const HeldFolder &base)
{
    const QString folder = base.handlePath();
    // Never through a link: a link put among the runs must not lead the
    // removal into a folder of someone's choosing.
    const QStringList runs =
        QDir(folder).entryList({u"run-*"_s}, QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString &run : runs) {
        const QString path = folder + u'/' + run;
        // A lock whose process has gone is taken over at once; a folder whose
        // run is only just starting has no lock yet and is left alone.
        if (!QFileInfo::exists(path + u'/' + LockName))
            continue;
        QLockFile lock(path + u'/' + LockName);
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        QFile groups(path + u'/' + GroupsName);
        if (groups.open(QIODevice::ReadOnly))
            ChildGroups::killRecorded(groups.readAll());
        lock.unlock();
        QDir(path).removeRecursively();
    }
}
