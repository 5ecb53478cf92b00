#pragma once

#include "convert/ConversionStages.h"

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
    // `stagingFolder` empty: the application's ps folder, or the user's own
    // when that cannot be used; a private run names a folder of its own.
    explicit ConversionPipeline(const Platform &platform, const QString &stagingFolder = {});
    ~ConversionPipeline();

    ConversionStages stages() const;

    // The window whose pointer the stages set while they work; the window
    // is built after the pipeline, since it runs the pipeline's stages.
    void attachWindow(CommandWindow &window);

private:
    std::unique_ptr<ScriptRasteriserStage> m_rasteriser;
    std::unique_ptr<PrinterStage> m_printer;
};
