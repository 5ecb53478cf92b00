// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/GsWorkerUse.h"

#include "convert/GsWorker.h"
#include "platform/HeldFolder.h"

using namespace Qt::StringLiterals;

GsWorkerUse::GsWorkerUse(QString programFolder, std::function<void(const QString &)> unavailable)
    : m_unavailable(std::move(unavailable))
{
    if (!programFolder.isEmpty())
        m_worker = std::make_unique<GsWorker>(std::move(programFolder));
}

GsWorkerUse::~GsWorkerUse() = default;

QCoro::Task<ChildEnvironment> GsWorkerUse::environmentFor(QString stagingFolder,
                                                          std::function<bool()> cancelled)
{
    if (!m_worker || m_givenUp)
        co_return GsWorker::none();
    const Lifetime::Watch watch = m_lifetime.watch();
    // The worker and the script's client reach the folder by its name: a
    // handle of this program's means nothing to them.
    const QString why = co_await m_worker->ensureRunning(
        HeldFolder::shown(stagingFolder) + u"gsworker"_s, cancelled);
    if (watch.ended())
        co_return GsWorker::none();
    if (!why.isEmpty() && !cancelled()) {
        // Not worth trying again for every entry: the script runs gs itself.
        m_givenUp = true;
        if (m_unavailable)
            m_unavailable(why);
    }
    co_return m_worker->environment();
}

void GsWorkerUse::replace()
{
    if (m_worker)
        m_worker->stop();
}

void GsWorkerUse::endRun()
{
    if (m_worker)
        m_worker->stop();
    m_givenUp = false;
}
