// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "convert/GsWorkerUse.h"
#include "convert/RasteriserStage.h"
#include "convert/RunStaging.h"
#include "convert/ScriptRasteriserOptions.h"
#include "convert/ScriptRun.h"
#include "core/Lifetime.h"

class CommandWindow;
class GsWorker;

// The rasteriser stage over the script ps/eps2jpg.sh, one entry after
// another in the run's staging folder: the input is staged there as
// current.eps (RunStaging), the script runs there until it exits
// (ScriptRun), with the warm Ghostscript when one can be had (GsWorkerUse),
// and the page it left is handed on as a RenderedPage (LeftPage). The
// script's settings are the run's printer preferences, read once when the
// run started.
class ScriptRasteriserStage : public RasteriserStage
{
public:
    explicit ScriptRasteriserStage(ScriptRasteriserOptions options,
                                   CommandWindow *window = nullptr);
    ~ScriptRasteriserStage() override;

    // The window whose screen-wide pointer shows the stage is busy; none
    // when null.
    void setWindow(CommandWindow *window) { m_window = window; }

    QString beginRun() override;
    void endRun() override;
    QCoro::Task<std::optional<RenderedPage>> rasterise(QString inputPath, ErrorTrap &trap) override;
    void cancel() override;
    QString whyNoImage() const override { return m_whyNoImage; }
    QString whyFoldersLost() const override { return m_staging.whyLost(); }

    // The warm Ghostscript the script is handed; null without one.
    const GsWorker *gsWorker() const { return m_worker.worker(); }

    // The staging folder, with a trailing "/": by its name, as the user
    // knows it, and as the stage reaches it, through the handle the run
    // holds (see HeldFolder).
    QString stagingFolder() const { return m_staging.shown(); }
    QString workingFolder() const { return m_staging.folder(); }
    QString scriptPath() const { return m_script.script(); }

private:
    void setBusyPointer();
    // Gives the entry up: whatever is staged is not a finished page of it.
    void giveUp();

    ScriptRasteriserOptions m_options;
    CommandWindow *m_window = nullptr;
    RunStaging m_staging;
    ScriptRun m_script;
    GsWorkerUse m_worker;
    bool m_cancelled = false;
    QString m_whyNoImage;
    Lifetime m_lifetime;
};
