// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "convert/ConversionStages.h"

#include <functional>
#include <memory>
#include <QString>

class CommandWindow;

// What one run converts with: its two stages and what keeps them standing
// (a private run's folders, the printer preferences it read when it began),
// from the moment the run starts until it ends, when its folders go.
class RunStages
{
public:
    virtual ~RunStages() = default;
    // "" when the run can begin; otherwise why not, for the user to read.
    virtual QString error() const = 0;
    virtual ConversionStages stages() const = 0;
    // The window whose screen-wide pointer the stages set while they work.
    virtual void attachWindow(CommandWindow &window) { (void)window; }
};

// Makes the stages of a run as it starts.
using RunStagesSource = std::function<std::unique_ptr<RunStages>()>;

// The same two stages for every run, owned elsewhere.
RunStagesSource sameStagesEveryRun(ConversionStages stages);
