// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ChildProcess.h"

#include "platform/ChildGroups.h"

#include <csignal>
#include <fcntl.h>
#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QProcess>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

QProcessEnvironment withAdditions(const ChildEnvironment &additions)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : additions)
        environment.insert(QString::fromLocal8Bit(name), QString::fromLocal8Bit(value));
    return environment;
}

ChildProcess::ChildProcess(QObject *parent) : QObject(parent), m_process(new QProcess(this))
{
    connect(m_process, &QProcess::readyReadStandardError, this, &ChildProcess::collectErrorOutput);
    connect(m_process, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus exitStatus) {
                collectErrorOutput();
                // A crashed child's "exit code" is the number of the signal.
                finish(exitStatus == QProcess::CrashExit ? 128 + exitCode : exitCode);
            });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        m_startError = m_process->errorString();
        finish(NotStartedStatus);
    });
}

ChildProcess::~ChildProcess()
{
    // Nothing the QProcess does from here on may reach this object or wake a
    // waiter: the waiters are abandoned before the child is killed.
    m_process->disconnect(this);
    disconnect(this, &ChildProcess::ended, nullptr, nullptr);
    if (m_process->state() == QProcess::NotRunning)
        return;
    kill();
    ChildGroups::ended(pid_t(m_pid));
    // The QProcess reaps the killed child when it reports its end; until then
    // it lives on without a parent, so destroying this object never blocks.
    m_process->setParent(nullptr);
    connect(m_process, &QProcess::finished, m_process, &QObject::deleteLater);
    connect(m_process, &QProcess::errorOccurred, m_process, &QObject::deleteLater);
}

bool ChildProcess::start(const Launch &launch)
{
    m_process->setProgram(launch.program);
    m_process->setArguments(launch.arguments);
    if (!launch.environment.isEmpty())
        m_process->setProcessEnvironment(withAdditions(launch.environment));
    if (!launch.folder.isEmpty())
        m_process->setWorkingDirectory(launch.folder);
    if (!launch.inputPipe)
        m_process->setStandardInputFile(QProcess::nullDevice());
    if (!launch.readOutput)
        m_process->setStandardOutputFile(QProcess::nullDevice());
    else
        connect(m_process, &QProcess::readyReadStandardOutput, this, &ChildProcess::outputReady);
    const int input = launch.inputPipe ? -1 : launch.standardInput;
    // Runs in the child between fork and exec: only async-signal-safe calls,
    // and only reads of what was captured before the fork.
    m_process->setChildProcessModifier([parent = ::getpid(), deathSignal = launch.deathSignal,
                                        input, inherit = launch.inherit,
                                        limit = launch.addressSpaceLimit] {
        ChildGroups::enterOwnGroup(parent, deathSignal);
        // dup2() leaves the copy open across exec.
        if (input >= 0 && input != STDIN_FILENO)
            ::dup2(input, STDIN_FILENO);
        for (const int fd : inherit)
            ::fcntl(fd, F_SETFD, 0);
#ifndef __SANITIZE_ADDRESS__
        if (limit > 0) {
            const rlimit memory{rlim_t(limit), rlim_t(limit)};
            ::setrlimit(RLIMIT_AS, &memory);
        }
#else
        (void)limit;
#endif
    });
    m_process->start(launch.inputPipe ? QIODevice::ReadWrite : QIODevice::ReadOnly);
    if (m_process->state() == QProcess::NotRunning) {
        if (!m_ended) {
            m_startError = m_process->errorString();
            finish(NotStartedStatus);
        }
        return false;
    }
    m_pid = m_process->processId();
    ChildGroups::add(pid_t(m_pid));
    return true;
}

QString ChildProcess::lastErrorLine() const
{
    const QList<QByteArray> lines = m_errorTail.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString text = QString::fromLocal8Bit(*line).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return m_startError;
}

QCoro::Task<int> ChildProcess::waitForExit()
{
    if (!m_ended)
        co_await qCoro(this, &ChildProcess::ended);
    co_return m_status;
}

bool ChildProcess::canReadOutputLine() const
{
    return m_process->canReadLine();
}

QByteArray ChildProcess::readOutputLine()
{
    QByteArray line = m_process->readLine();
    if (line.endsWith('\n'))
        line.chop(1);
    return line;
}

void ChildProcess::writeInput(const QByteArray &bytes)
{
    m_process->write(bytes);
}

void ChildProcess::closeInput()
{
    m_process->closeWriteChannel();
}

void ChildProcess::kill()
{
    if (m_ended || m_pid <= 0)
        return;
    // The group first, then the child itself in case it had not yet made
    // its own group when the signal went out.
    ::kill(-static_cast<pid_t>(m_pid), SIGKILL);
    ::kill(static_cast<pid_t>(m_pid), SIGKILL);
}

void ChildProcess::collectErrorOutput()
{
    m_errorTail += m_process->readAllStandardError();
    if (m_errorTail.size() > ErrorTailBytes)
        m_errorTail = m_errorTail.right(ErrorTailBytes);
}

void ChildProcess::finish(int status)
{
    if (m_ended)
        return;
    m_ended = true;
    m_status = status;
    ChildGroups::ended(pid_t(m_pid));
    Q_EMIT ended(status);
}
