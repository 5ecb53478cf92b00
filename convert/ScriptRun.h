// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/ChildEnvironment.h"

#include <chrono>
#include <memory>
#include <QCoro/QCoroTask>
#include <QString>
#include <QTimer>

class ChildProcess;

// The page's rendering: one run of the rasterising script in the staging
// folder, for one entry. The script runs only when nobody but this user (or
// root) can change it; it runs as a child of its own (ChildProcess) with the
// entry's settings in its environment, and is killed with whatever it
// started when it runs past its bound or the entry is given up. The run ends
// when the script exits: its status is known then, and what it left is
// looked at afterwards.
class ScriptRun
{
public:
    // How the script's run ended, as far as this program can tell.
    struct End
    {
        bool started = false;
        bool stopped = false; // ran past the bound and was killed
        int exitStatus = 0;
        QString errorLine;    // the last line of its error output
        QString startFailure; // why it was not started
    };

    ScriptRun(QString script, std::chrono::milliseconds bound);
    ~ScriptRun();
    ScriptRun(const ScriptRun &) = delete;
    ScriptRun &operator=(const ScriptRun &) = delete;

    QString script() const { return m_script; }

    // Runs the script in `folder` and resumes when it has exited. Destroying
    // this object kills a script still running and abandons the wait.
    QCoro::Task<End> run(QString folder, ChildEnvironment environment);

    // Kills a script that is running, and what it started.
    void kill();

    // Why a script that ended without removing the staged input, or never
    // ran, did not finish; one line.
    QString whyNotFinished(const End &end) const;

    // Whoever may change the script runs what they like as this user: ""
    // when it and its folders are this user's or root's alone; otherwise why
    // it is not run.
    static QString whyUntrusted(const QString &script);

private:
    QString m_script;
    std::chrono::milliseconds m_bound;
    QTimer m_timer;
    std::unique_ptr<ChildProcess> m_child;
    bool m_stopped = false;
};
