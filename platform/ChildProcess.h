// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/ChildEnvironment.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;
class QProcessEnvironment;

// This program's environment with `additions` on top.
QProcessEnvironment withAdditions(const ChildEnvironment &additions);

// A program started directly (no shell) as a child of this one, in a process
// group of its own so that stopping it also stops whatever it started; the
// child is asked to end (SIGTERM) when this program ends, however it ends
// (see ChildGroups). It gets no input, its normal output is dropped, and the
// tail of its error output is kept so a failure can be explained in one line.
//
// Destroying a ChildProcess kills a child that is still running, and so does
// the child's end kill what it left in its group. Coroutines
// waiting in waitForExit() are abandoned then, never resumed, so nothing
// wakes up inside an object that has gone.
class ChildProcess : public QObject
{
    Q_OBJECT

public:
    // Status of a child whose program could not be run at all (the shells'
    // convention for "command not found").
    static constexpr int NotStartedStatus = 127;

    explicit ChildProcess(QObject *parent = nullptr);
    ~ChildProcess() override;

    // Starts `program` with `arguments` in `folder` (the current folder when
    // empty), with `environment` on top of this program's. Returns false when
    // it could not even be started; the child has then ended with
    // NotStartedStatus. A program that fails to execute later ends the same
    // way.
    bool start(const QString &program, const QStringList &arguments, const QString &folder,
               const ChildEnvironment &environment = {});

    bool hasEnded() const { return m_ended; }

    // The status the child ended with: its exit code, or 128 plus the number
    // of the signal that killed it, as the shells report it. Only the low
    // eight bits of an exit code reach a parent on this system.
    int exitStatus() const { return m_status; }

    // The last non-empty line the child wrote to its error output, or why it
    // could not be started.
    QString lastErrorLine() const;

    // Resumes when the child has ended, with its exit status; at once when it
    // already has.
    QCoro::Task<int> waitForExit();

    // Kills the child and every process of its group at once.
    void kill();

Q_SIGNALS:
    void ended(int exitStatus);

private:
    void collectErrorOutput();
    void finish(int status);

    QProcess *m_process = nullptr;
    qint64 m_pid = 0;
    QByteArray m_errorTail;
    QString m_startError;
    bool m_ended = false;
    int m_status = 0;
};
