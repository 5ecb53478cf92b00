// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/ChildEnvironment.h"

#include <csignal>
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;
class QProcessEnvironment;

// This program's environment with `additions` on top.
QProcessEnvironment withAdditions(const ChildEnvironment &additions);

// The one way this program starts a child: the rasterising script, the
// printer program and the warm Ghostscript worker all go through here. A
// child is started directly (no shell), and always
// - in a process group of its own, recorded with ChildGroups, so that
//   stopping it stops whatever it started, a terminal's Ctrl+C reaches only
//   this program, and a later run can kill what a killed program left;
// - with a parent-death signal of the caller's choice, so it never outlives
//   this program however this program ends;
// - with its own environment (Launch::environment on top of ours; nothing is
//   ever set in this program's environment for a child);
// - with the descriptors it is handed kept at their own numbers (nothing is
//   moved to a fixed number, so nothing can collide);
// - with a bounded tail of its error output, ErrorTailBytes for every child,
//   so a failure can be explained in one line.
//
// kill() never blocks: the group is sent SIGKILL and the child is reaped
// when the event loop hears of its end. Destroying a ChildProcess kills a
// child that is still running, the same way; coroutines waiting in
// waitForExit() are abandoned then, never resumed, so nothing wakes up inside
// an object that has gone.
class ChildProcess : public QObject
{
    Q_OBJECT

public:
    // Status of a child whose program could not be run at all (the shells'
    // convention for "command not found").
    static constexpr int NotStartedStatus = 127;
    // How much of a child's error output is kept: the last few lines.
    static constexpr qsizetype ErrorTailBytes = 4096;

    struct Launch
    {
        QString program;
        QStringList arguments;
        QString folder; // the current folder when empty
        ChildEnvironment environment;
        // A descriptor that becomes the child's standard input (a memfd
        // holding a job, say); /dev/null when -1. The caller keeps its own.
        int standardInput = -1;
        // Standard input a pipe this program keeps instead, written with
        // writeInput() and closed with closeInput(): for a child that ends
        // when its input ends. Takes the place of `standardInput`.
        bool inputPipe = false;
        // Standard output read (see readOutputLine()) rather than dropped.
        bool readOutput = false;
        // Descriptors the child keeps open at the same numbers (above 2).
        QList<int> inherit;
        // Sent to the child when this program ends: SIGTERM lets it clear up
        // after itself; SIGKILL for a child that must never finish alone.
        int deathSignal = SIGTERM;
        // A bound on the child's address space in bytes; 0 for none. Never
        // applied in a build with AddressSanitizer, whose shadow memory takes
        // far more address space than any bound at its start.
        qint64 addressSpaceLimit = 0;
    };

    explicit ChildProcess(QObject *parent = nullptr);
    ~ChildProcess() override;

    // Starts the child. Returns false when it could not even be started; it
    // has then ended with NotStartedStatus, and lastErrorLine() says why. A
    // program that fails to execute is heard of later, and ends the same way.
    bool start(const Launch &launch);
    // Whether it ended that way, never having run its program.
    bool failedToStart() const { return !m_startError.isEmpty(); }

    // The child's process id (also its group's), 0 before it started.
    qint64 processId() const { return m_pid; }
    bool hasEnded() const { return m_ended; }
    bool isRunning() const { return m_pid > 0 && !m_ended; }

    // The status the child ended with: its exit code, or 128 plus the number
    // of the signal that killed it, as the shells report it. Only the low
    // eight bits of an exit code reach a parent on this system.
    int exitStatus() const { return m_status; }

    // The last non-empty line the child wrote to its error output, or why it
    // could not be started.
    QString lastErrorLine() const;

    // With Launch::readOutput: whether a whole line has come, and that line
    // (without its end), taken from what came.
    bool canReadOutputLine() const;
    QByteArray readOutputLine();

    // With Launch::inputPipe: writes to the child's input, or closes it.
    void writeInput(const QByteArray &bytes);
    void closeInput();

    // Resumes when the child has ended, with its exit status; at once when it
    // already has.
    QCoro::Task<int> waitForExit();

    // Kills the child and every process of its group at once, without
    // waiting: ended() follows when the child has been reaped.
    void kill();

Q_SIGNALS:
    // Standard output came (with Launch::readOutput).
    void outputReady();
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
