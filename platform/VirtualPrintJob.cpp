// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/VirtualPrintJob.h"

#include "platform/ChildGroups.h"
#include "platform/HeldFolder.h"
#include "platform/keystore/IniRegistryStore.h"
#include "platform/RuntimeError.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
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
    connect(&m_process, &QProcess::started, this, [this] { advance(State::Printing); });
    connect(&m_process, &QProcess::finished, this, &VirtualPrintJob::programFinished);
    connect(&m_process, &QProcess::errorOccurred, this, &VirtualPrintJob::programError);
}

VirtualPrintJob::~VirtualPrintJob()
{
    disconnect(&m_process, nullptr, this, nullptr);
    stopProgram();
    if (m_spool >= 0)
        ::close(m_spool);
}

void VirtualPrintJob::stopProgram()
{
    if (m_process.state() != QProcess::NotRunning) {
        // The program and anything it started go together.
        if (m_pid > 0)
            ::kill(-static_cast<pid_t>(m_pid), SIGKILL);
        m_process.kill();
    }
    ChildGroups::ended(pid_t(m_pid));
}

void VirtualPrintJob::start(const QByteArray &job)
{
    m_spool = spool(job);
    m_process.setProgram(m_program);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    if (!m_keyFolder.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(IniRegistryStore::RootVariable), m_keyFolder);
        m_process.setProcessEnvironment(environment);
    }
    // A key folder held by this program is reached through its handle, so
    // the program keeps that handle open.
    const int keyHandle = HeldFolder::handleIn(m_keyFolder);
    // A group of its own: Ctrl+C at the terminal is the run's to handle (the
    // first lets the current file finish), not a signal to the printer. It
    // dies with this program: a job whose run has gone must never publish.
    m_process.setChildProcessModifier([parent = ::getpid(), job = m_spool, keyHandle] {
        ChildGroups::enterOwnGroup(parent, SIGKILL);
#ifndef __SANITIZE_ADDRESS__
        // Not in a build with AddressSanitizer, whose shadow memory takes far
        // more address space than any bound at its start.
        const rlimit memory{rlim_t(MemoryLimit), rlim_t(MemoryLimit)};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        // The job is the program's standard input; the key folder's handle
        // keeps its own number, which nothing else is given.
        ::dup2(job, STDIN_FILENO);
        if (keyHandle >= 0)
            ::fcntl(keyHandle, F_SETFD, 0);
    });
    m_process.start(QIODevice::ReadOnly);
    m_pid = m_process.processId();
    ChildGroups::add(pid_t(m_pid));
    // The program holds the job now, and it goes with the program.
    ::close(std::exchange(m_spool, -1));
}

void VirtualPrintJob::programFinished(int exitCode, QProcess::ExitStatus status)
{
    ChildGroups::ended(pid_t(std::exchange(m_pid, 0)));
    if (status == QProcess::NormalExit && exitCode == 0) {
        advance(State::Done);
        return;
    }
    const QStringList lines =
        QString::fromLocal8Bit(m_process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    QString message = lines.isEmpty() ? QString() : lines.constLast().trimmed();
    if (message.isEmpty()) {
        message = status == QProcess::NormalExit
                      ? u"The printer program ended with status %1."_s.arg(exitCode)
                      : u"The printer program stopped unexpectedly."_s;
    }
    advance(State::Failed, message);
}

void VirtualPrintJob::programError(QProcess::ProcessError error)
{
    // A program that ran and crashed reports through programFinished().
    if (error == QProcess::FailedToStart) {
        advance(State::Failed,
                u"The printer program could not be started: %1"_s.arg(m_process.errorString()));
    }
}
