// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/ScriptRun.h"

#include "convert/StagingFolder.h"
#include "platform/ChildProcess.h"
#include "platform/HeldFolder.h"

#include <csignal>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Ends a whyNotFinished line: a bare full stop when the script wrote no error output, otherwise
// its last error line after a semicolon.
QString lastWords(const QString &errorLine)
{
    return errorLine.isEmpty() ? u"."_s : u"; its last error output: "_s + errorLine;
}

} // namespace

ScriptRun::ScriptRun(QString script, std::chrono::milliseconds bound)
    : m_script(std::move(script)), m_bound(bound)
{
    m_timer.setSingleShot(true);
    // The flag is set before the kill so that run(), resuming from waitForExit, reports the end as
    // stopped; it is cleared again only when a new child has started.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        m_stopped = true;
        kill();
    });
}

ScriptRun::~ScriptRun() = default;

QString ScriptRun::whyUntrusted(const QString &script)
{
    QString why;
    // The script's folder must open as held, with a missing folder refused; HeldFolder's own
    // reason comes first and the rule is appended.
    if (!HeldFolder::open(QFileInfo(script).path(), HeldFolder::Missing::Refuse, &why).isHeld())
        return why + u" Pressling runs the script only from a folder nobody else can write to"_s;
    struct stat info
    {
    };
    // Refused when stat fails, when the owner is neither this effective user nor root, or when its
    // group or others may write to it.
    if (::stat(QFile::encodeName(script).constData(), &info) != 0 ||
        (info.st_uid != ::geteuid() && info.st_uid != 0) ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return u"%1 may be changed by other users"_s.arg(script);
    return {};
}

QCoro::Task<ScriptRun::End> ScriptRun::run(QString folder, ChildEnvironment environment)
{
    End end;
    const QFileInfo info(m_script);
    // Each check that fails returns an End with started still false and only startFailure filled
    // in.
    if (!info.isFile()) {
        end.startFailure = u"there is no script %1"_s.arg(m_script);
        co_return end;
    }
    if (!info.isExecutable()) {
        end.startFailure = u"%1 is not executable"_s.arg(m_script);
        co_return end;
    }
    if (const QString why = whyUntrusted(m_script); !why.isEmpty()) {
        end.startFailure = why;
        co_return end;
    }

    ChildProcess::Launch launch;
    launch.program = m_script;
    launch.folder = folder;
    launch.environment = std::move(environment);
    // Asked to end rather than killed when this program goes: the script
    // then stops its Ghostscript and clears up after itself.
    launch.deathSignal = SIGTERM;
    // Kept as a member so that kill() can reach the child during the wait.
    m_child = std::make_unique<ChildProcess>();
    ChildProcess *child = m_child.get();
    if (!child->start(launch)) {
        end.startFailure = u"%1: %2"_s.arg(child->lastErrorLine(), m_script);
        m_child.reset();
        co_return end;
    }
    m_stopped = false;
    // The bound is counted from a successful start, never from the checks before it.
    m_timer.start(m_bound);
    // Never resumed when this object goes first: the child goes with it.
    end.exitStatus = co_await child->waitForExit();
    m_timer.stop();
    // A script the system would not run (no interpreter named, say) is
    // heard of only now.
    end.started = !child->failedToStart();
    if (!end.started)
        end.startFailure = u"%1: %2"_s.arg(child->lastErrorLine(), m_script);
    end.stopped = m_stopped;
    end.errorLine = child->lastErrorLine();
    // Dropping the child here makes a later kill() do nothing.
    m_child.reset();
    co_return end;
}

void ScriptRun::kill()
{
    if (m_child)
        m_child->kill();
}

QString ScriptRun::whyNotFinished(const End &end) const
{
    const QString lead = u"The rasterising script did not finish: "_s;
    if (!end.started)
        return lead + u"it could not be started (%1)."_s.arg(end.startFailure);
    if (end.stopped) {
        // The bound is shown in seconds: 150000 ms reads as 150.
        return lead +
               u"it was still running after %1 s and was stopped"_s.arg(m_bound.count() / 1000.0) +
               lastWords(end.errorLine);
    }
    // The script exited by itself but left the staged input behind, which the stage takes as not
    // finished.
    return lead +
           u"it ended with exit status %1 without removing %2"_s.arg(end.exitStatus)
               .arg(StagingFolder::InputName) +
           lastWords(end.errorLine);
}
