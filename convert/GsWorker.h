// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/Lifetime.h"
#include "platform/ChildEnvironment.h"

#include <functional>
#include <memory>
#include <QCoro/QCoroTask>
#include <QString>

class ChildProcess;

// A warm Ghostscript for one conversion worker: pressling-gs-worker, started
// once and handed every Ghostscript run of the rasterising script through
// pressling-gs-client. The worker is a child of this program in a private
// folder of the run's, started as every child is (ChildProcess); it dies
// with this program (its parent-death signal is SIGKILL, and it ends when its
// standard input, a pipe from us, closes) and is killed when its owner stops
// it or goes, without waiting: it is reaped when the event loop hears of it.
//
// The worker links Ghostscript's library (AGPL-3.0-or-later), so it stays a
// program of its own that the script reaches over a socket.
class GsWorker
{
public:
    // `programFolder`: where pressling-gs-worker and pressling-gs-client lie.
    explicit GsWorker(QString programFolder);
    ~GsWorker();
    GsWorker(const GsWorker &) = delete;
    GsWorker &operator=(const GsWorker &) = delete;

    // PRESSLING_GS_WORKER=off in this program's environment keeps the script
    // on gs itself, to compare the two.
    static bool switchedOff();

    // Whether a run of `entries` files over `converters` converters starts a
    // worker: its start costs what one gs start costs, so it pays off only
    // for a converter that takes a second file. PRESSLING_GS_WORKER=run
    // starts one anyway, =off never.
    static bool worthStarting(qsizetype entries, int converters);

    // Makes sure a worker is ready, its socket and temporary files in
    // `folder` (made for this user alone): starts one when none runs or the
    // last one has gone or been stopped (SIGSTOP), and waits for its "ready" without blocking the
    // event loop. "" when ready; otherwise why not. Gives up early once `abandoned` says so.
    QCoro::Task<QString> ensureRunning(QString folder, std::function<bool()> abandoned);

    // The script's PRESSLING_GS_WORKER and PRESSLING_GS_CLIENT: the ready
    // worker's socket and the client's path; both empty without one, so a
    // value in this program's own environment never reaches the script.
    ChildEnvironment environment() const;
    // The variables without a worker.
    static ChildEnvironment none();

    // Kills the worker and its jobs and removes its folder, without waiting:
    // the worker is reaped when the event loop hears of its end.
    void stop();

    // The running worker's process, 0 when none; for tests.
    qint64 processId() const;

private:
    bool isReady() const;
    // Whether the worker's process is stopped, so cannot take a job.
    bool isStopped() const;

    QString m_programFolder;
    QString m_folder;
    std::unique_ptr<ChildProcess> m_process;
    bool m_ready = false;
    Lifetime m_lifetime;
};
