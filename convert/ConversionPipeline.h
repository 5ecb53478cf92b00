// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "convert/ConversionStages.h"
#include "keystore/PrinterPreferences.h"

#include <functional>
#include <memory>
#include <QString>

struct Platform;
class CommandWindow;
class PrinterStage;
class ScriptRasteriserStage;

// Owns the real stages of a conversion, built over the system's services.
// The window and the command line both run their conversions through it.
class ConversionPipeline
{
public:
    // Where a pipeline stages its files: a private run's folder, reached
    // through its held handle. The printer's key comes with the platform.
    struct Folders
    {
        QString staging;
    };

    // `preferences`: the printer's, read once for the whole run.
    // `gsWorkerUnavailable` hears why the script runs gs itself when the
    // warm Ghostscript beside the program cannot be had. `warmGhostscript`
    // false: the script starts gs for each file, with no worker at all.
    ConversionPipeline(const Platform &platform, Folders folders, PrinterPreferences preferences,
                       std::function<void(const QString &)> gsWorkerUnavailable = {},
                       bool warmGhostscript = true);
    ~ConversionPipeline();

    ConversionStages stages() const;

    // The window whose pointer the stages set while they work; the window
    // is built after the pipeline, since it runs the pipeline's stages.
    void attachWindow(CommandWindow &window);

private:
    std::unique_ptr<ScriptRasteriserStage> m_rasteriser;
    std::unique_ptr<PrinterStage> m_printer;
};
