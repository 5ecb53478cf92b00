// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "convert/RenderedPage.h"

#include <optional>
#include <QCoro/QCoroTask>
#include <QString>

class ErrorTrap;

// Turns one input file into the page image the printer stage picks up: the
// conversion's steps 146 to 164 (ConvertStep).
class RasteriserStage
{
public:
    virtual ~RasteriserStage() = default;

    // Claims the staging files for a whole run. Returns "" when the run may
    // go on, otherwise the message that tells the user why it cannot.
    virtual QString beginRun() { return {}; }
    virtual void endRun() {}

    // Stages the input and waits for the rasterising script: the page it
    // left, or nothing. Failures are reported through the trap; a script that
    // ended without a page and without a failure of ours says why in
    // whyNoImage().
    virtual QCoro::Task<std::optional<RenderedPage>> rasterise(QString inputPath,
                                                               ErrorTrap &trap) = 0;

    // Gives up the entry being rasterised at once: the script and what it
    // started are stopped and the staged files removed. The rasterise() in
    // progress then returns nothing, without a report.
    virtual void cancel() {}

    // Why the last entry got no page when the script ended without one and
    // nothing was reported: the script's own words. "" when it said nothing.
    virtual QString whyNoImage() const { return {}; }

    // "" while the folders the stage was given for the run are still the
    // ones it holds; otherwise what became of them. An entry is not begun
    // then, nor any after it: nothing is made again in their place.
    virtual QString whyFoldersLost() const { return {}; }
};
