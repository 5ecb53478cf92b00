// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/VirtualPrintJob.h"

#include "keystore/IniRegistryStore.h"
#include "platform/HeldFolder.h"
#include "platform/RuntimeError.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <QFile>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A file of the job's bytes that lives only as long as a process holds it,
// read from its start.
int spool(const QByteArray &job)
{
    const int fd = ::memfd_create("quillmark-job", MFD_CLOEXEC);
    if (fd < 0)
        throw RuntimeError(u"The print job cannot be spooled: %1"_s.arg(
            QString::fromLocal8Bit(std::strerror(errno))));
    for (qsizetype done = 0; done < job.size();) {
        const ssize_t written = ::write(fd, job.constData() + done, size_t(job.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            throw RuntimeError(u"The print job cannot be spooled: %1"_s.arg(why));
        }
        done += written;
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

} // namespace

VirtualPrintJob::VirtualPrintJob(QString program, QString keyFolder)
    : m_program(std::move(program)), m_keyFolder(std::move(keyFolder))
{
    connect(&m_process, &ChildProcess::ended, this, &VirtualPrintJob::programEnded);
}

VirtualPrintJob::~VirtualPrintJob()
{
    // The ChildProcess kills the program's group as it goes; its end is
    // nobody's business any more.
    disconnect(&m_process, nullptr, this, nullptr);
}

void VirtualPrintJob::start(const QByteArray &job)
{
    const int spooled = spool(job);
    ChildProcess::Launch launch;
    launch.program = m_program;
    if (!m_keyFolder.isEmpty())
        launch.environment = {{IniRegistryStore::RootVariable, QFile::encodeName(m_keyFolder)}};
    launch.standardInput = spooled;
    // A key folder held by this program is reached through its handle, so
    // the program keeps that handle open, at its own number.
    if (const int keyHandle = HeldFolder::handleIn(m_keyFolder); keyHandle >= 0)
        launch.inherit.append(keyHandle);
    // Ctrl+C at the terminal is the run's to handle (the first lets the
    // current file finish), not a signal to the printer; and it dies with
    // this program.
    launch.deathSignal = SIGKILL;
    launch.addressSpaceLimit = MemoryLimit;
    const bool started = m_process.start(launch);
    // The program holds the job now, and it goes with the program.
    ::close(spooled);
    if (started)
        advance(State::Printing);
}

void VirtualPrintJob::programEnded(int status)
{
    if (status == 0) {
        advance(State::Done);
        return;
    }
    if (m_process.failedToStart()) {
        advance(State::Failed,
                u"The printer program could not be started: %1"_s.arg(m_process.lastErrorLine()));
        return;
    }
    QString message = m_process.lastErrorLine();
    if (message.isEmpty()) {
        message = status < 128 ? u"The printer program ended with status %1."_s.arg(status)
                               : u"The printer program stopped unexpectedly."_s;
    }
    advance(State::Failed, message);
}
