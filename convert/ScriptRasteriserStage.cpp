// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/ScriptRasteriserStage.h"

#include "convert/ConversionSteps.h"
#include "convert/EpsHeader.h"
#include "convert/GsWorker.h"
#include "convert/LeftPage.h"
#include "convert/ScriptSettings.h"
#include "convert/StagingFolder.h"
#include "core/ErrorTrap.h"
#include "platform/CommandWindow.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

QString scriptOf(const ScriptRasteriserOptions &options)
{
    if (!options.scriptPath.isEmpty())
        return options.scriptPath;
    return options.applicationFolder + u"/ps/eps2jpg.sh"_s;
}

// The script's last line is "eps2jpg: REASON"; users read the reason.
QString scriptReason(const QString &errorLine)
{
    static const QString prefix = u"eps2jpg: "_s;
    if (errorLine.isEmpty())
        return u"The rasterising script made no image."_s;
    return errorLine.startsWith(prefix) ? errorLine.mid(prefix.size()) : errorLine;
}

} // namespace

ScriptRasteriserStage::ScriptRasteriserStage(ScriptRasteriserOptions options, CommandWindow *window)
    : m_options(std::move(options)), m_window(window), m_staging(m_options.stagingFolder),
      m_script(scriptOf(m_options), m_options.bound),
      m_worker(m_options.gsWorkerFolder, m_options.gsWorkerUnavailable)
{}

ScriptRasteriserStage::~ScriptRasteriserStage() = default;

QString ScriptRasteriserStage::beginRun()
{
    return m_staging.begin();
}

void ScriptRasteriserStage::endRun()
{
    // The worker lives in the run's staging folder, which may go now.
    m_worker.endRun();
    m_staging.end();
}

void ScriptRasteriserStage::setBusyPointer()
{
    if (m_window)
        m_window->setScreenPointer(CommandWindow::BusyPointer);
}

QCoro::Task<std::optional<RenderedPage>> ScriptRasteriserStage::rasterise(QString inputPath,
                                                                          ErrorTrap &trap)
{
    const ErrorTrap::Scope scope(trap, m_lifetime);
    const Lifetime::Watch stage = m_lifetime.watch();
    m_cancelled = false;
    m_whyNoImage.clear();
    const ScriptSettings settings = ScriptSettings::from(m_options.preferences);
    const QString staged = m_staging.stagedInput();
    qint64 copied = -1;

    co_await trap.step(ConvertStep::ClearStagingFolder, [this] { m_staging.clear(); });
    co_await trap.step(ConvertStep::ShowBusyScreenPointer, [this] { setBusyPointer(); });
    // A copy that failed is reported and the entry abandoned.
    if (!co_await trap.step(ConvertStep::CopyInput, [&] { copied = m_staging.copyIn(inputPath); }))
        co_return std::nullopt;
    if (QFileInfo(staged).size() != copied) {
        co_await trap.fail(ConvertStep::AwaitStagedCopy,
                           u"The staged copy of the input is not whole in %1."_s.arg(
                               QDir::toNativeSeparators(m_staging.shown())));
        giveUp();
        co_return std::nullopt;
    }

    EpsHeader header = EpsHeader::read(staged);
    if (header.title.isEmpty())
        header.title = QFileInfo(inputPath).fileName().simplified();
    ChildEnvironment environment = settings.environment(header);
    environment +=
        co_await m_worker.environmentFor(m_staging.folder(), [this] { return m_cancelled; });
    if (stage.ended())
        co_return std::nullopt;
    if (m_cancelled) {
        giveUp();
        co_return std::nullopt;
    }
    const bool withWorker = m_worker.worker() && m_worker.worker()->processId() != 0;
    QElapsedTimer clock;
    clock.start();
    const ScriptRun::End end = co_await m_script.run(m_staging.folder(), environment);
    // A worker whose job ran out of time may be what is stuck (stopped, or
    // wedged): only this entry fails for it, as the next one gets a new
    // worker. A figure that merely took too long costs a restart.
    if (withWorker && !stage.ended() &&
        (end.stopped || std::chrono::milliseconds(clock.elapsed()) >= settings.timeLimit))
        m_worker.replace();
    if (m_cancelled || trap.ended()) {
        if (m_cancelled)
            giveUp();
        co_return std::nullopt;
    }
    co_await trap.step(ConvertStep::ShowBusyScreenPointerAgain, [this] { setBusyPointer(); });
    if (trap.ended())
        co_return std::nullopt;

    // The script's exit ends the wait; a script that finished removed the
    // staged input last, so one still there means it did not.
    if (end.started && !end.stopped && !FileExists(staged)) {
        // A script that made no page says why in its last line; the run
        // shows it for the entry (no error box: nothing failed on our side).
        std::optional<RenderedPage> page =
            LeftPage::find(m_staging.folder(), settings.pageFileNames());
        if (!page) {
            if (end.exitStatus != 0)
                m_whyNoImage = scriptReason(end.errorLine);
            co_return std::nullopt;
        }
        page->title = header.title;
        page->creator = header.creator;
        co_return page;
    }
    co_await trap.fail(ConvertStep::AwaitScript, m_script.whyNotFinished(end));
    giveUp();
    co_return std::nullopt;
}

void ScriptRasteriserStage::cancel()
{
    m_cancelled = true;
    m_script.kill();
}

void ScriptRasteriserStage::giveUp()
{
    m_staging.clear();
}
