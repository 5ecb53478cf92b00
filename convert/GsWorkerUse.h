// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/Lifetime.h"
#include "platform/ChildEnvironment.h"

#include <functional>
#include <memory>
#include <QCoro/QCoroTask>
#include <QString>

class GsWorker;

// A run's use of the warm Ghostscript: started for the first entry that
// needs it, started again for an entry when it has gone, and given up for
// the rest of the run (the script then runs gs itself) when it cannot be
// had, which is said once.
class GsWorkerUse
{
public:
    // `programFolder`: where the worker and its client lie; empty for no
    // worker at all. `unavailable` hears why none could be had; may be empty.
    GsWorkerUse(QString programFolder, std::function<void(const QString &)> unavailable);
    ~GsWorkerUse();
    GsWorkerUse(const GsWorkerUse &) = delete;
    GsWorkerUse &operator=(const GsWorkerUse &) = delete;

    // The script's variables for a worker in `stagingFolder`: a ready
    // worker's, or empty ones so that none in this program's environment
    // reaches the script. Gives up waiting once `cancelled` says so.
    QCoro::Task<ChildEnvironment> environmentFor(QString stagingFolder,
                                                 std::function<bool()> cancelled);

    // Kills a worker that may be stuck (an entry that used it ran out of
    // time, or the worker gave no answer): the next entry starts a new one.
    void replace();

    // Stops the worker (it lives in the run's staging folder, which may go
    // now) and tries again in the next run.
    void endRun();

    // The worker; null without one.
    const GsWorker *worker() const { return m_worker.get(); }

private:
    std::unique_ptr<GsWorker> m_worker;
    std::function<void(const QString &)> m_unavailable;
    bool m_givenUp = false; // for the rest of the run
    Lifetime m_lifetime;
};
