#include "convert/PrivateRun.h"

#include "convert/StagingFolder.h"
#include "platform/keystore/IniRegistryStore.h"
#include "platform/keystore/PaperSize.h"
#include "platform/keystore/PdfWriterKey.h"
#include "platform/keystore/UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

using namespace Qt::StringLiterals;

namespace {

const QString LockName = u"run.lock"_s;

// The paper name as the user stored it, if any, so the run's key follows
// the same rule (stored name, else the system's paper) as the user's. The
// run's key must exist first: the store refuses a value for a missing key.
QString copyPaper(const RegistryStore &from, RegistryStore &to)
{
    if (const auto paper = from.readValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize))
        return to.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize, *paper);
    return {};
}

} // namespace

QString PrivateRun::base()
{
    if (const QString runtime = UserFolders::runtimeFolder(); !runtime.isEmpty())
        return runtime + u"/pressling"_s;
    return UserFolders::cacheHome() + u"/pressling/runs"_s;
}

PrivateRun::PrivateRun(const RegistryStore &userKey, const PdfWriterOptions &options)
{
    const QString runs = base();
    if (m_error = StagingFolder::makePrivate(runs); !m_error.isEmpty())
        return;
    removeAbandoned(runs);
    QByteArray name = QFile::encodeName(runs + u"/run-XXXXXX"_s);
    if (!::mkdtemp(name.data())) {
        m_error = u"A folder for this run cannot be made in %1: %2."_s.arg(
            runs, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_folder = QFile::decodeName(name);
    m_lock = std::make_unique<QLockFile>(m_folder + u'/' + LockName);
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0) || !QDir().mkdir(stagingFolder()) || !QDir().mkdir(keyFolder())) {
        m_error = u"The folder %1 for this run cannot be written."_s.arg(m_folder);
        return;
    }
    IniRegistryStore key(keyFolder());
    if (QString why = options.write(key); !why.isEmpty())
        m_error = why;
    else
        m_error = copyPaper(userKey, key);
}

PrivateRun::~PrivateRun()
{
    if (m_folder.isEmpty())
        return;
    m_lock.reset();
    QDir(m_folder).removeRecursively();
}

void PrivateRun::removeAbandoned(const QString &base)
{
    const QStringList runs = QDir(base).entryList({u"run-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &run : runs) {
        const QString folder = base + u'/' + run;
        // A lock whose process has gone is taken over at once; a folder whose
        // run is only just starting has no lock yet and is left alone.
        if (!QFileInfo::exists(folder + u'/' + LockName))
            continue;
        QLockFile lock(folder + u'/' + LockName);
        lock.setStaleLockTime(0);
        if (lock.tryLock(0)) {
            lock.unlock();
            QDir(folder).removeRecursively();
        }
    }
}
