// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/ConversionPipeline.h"

#include "convert/GsWorker.h"
#include "convert/PdfPrinterStage.h"
#include "convert/PrinterStage.h"
#include "convert/ScriptRasteriserStage.h"
#include "platform/Platform.h"

using namespace Qt::StringLiterals;

namespace {

// The script as installed beside the program, with its default limits,
// drawing the pages the run's printer preferences ask for, its Ghostscript runs handed
// to the warm worker installed beside it unless PRESSLING_GS_WORKER=off.
ScriptRasteriserOptions installedScript(const Platform &platform,
                                        const ConversionPipeline::Folders &folders,
                                        const PrinterPreferences &preferences,
                                        std::function<void(const QString &)> gsWorkerUnavailable,
                                        bool warmGhostscript)
{
    ScriptRasteriserOptions options;
    if (warmGhostscript && !GsWorker::switchedOff())
        options.gsWorkerFolder = platform.applicationFolder;
    options.gsWorkerUnavailable = std::move(gsWorkerUnavailable);
    options.applicationFolder = platform.applicationFolder;
    options.stagingFolder = folders.staging;
    options.preferences = preferences;
    return options;
}

// PRESSLING_JOB_TIMEOUT, in whole seconds, shortens how long a print job may
// take (as EPS2JPG_TIMEOUT does for the script): the test suite runs the
// whole program with a short limit, so a printer that never answers fails a
// test in seconds rather than minutes. Unset or not a positive number: the
// stage's own default.
std::unique_ptr<PdfPrinterStage> pdfPrinter(PdfPrinterStage::Parts parts)
{
    auto printer = std::make_unique<PdfPrinterStage>(std::move(parts));
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("PRESSLING_JOB_TIMEOUT", &ok);
    if (ok && seconds > 0)
        printer->setJobTimeout(std::chrono::seconds(seconds));
    return printer;
}

} // namespace

ConversionPipeline::ConversionPipeline(const Platform &platform, Folders folders,
                                       PrinterPreferences preferences,
                                       std::function<void(const QString &)> gsWorkerUnavailable,
                                       bool warmGhostscript)
    : m_rasteriser(std::make_unique<ScriptRasteriserStage>(installedScript(
          platform, folders, preferences, std::move(gsWorkerUnavailable), warmGhostscript)))
{
    m_printer =
        pdfPrinter(PdfPrinterStage::Parts{*platform.registry, *platform.printers, preferences});
}

ConversionPipeline::~ConversionPipeline() = default;

void ConversionPipeline::attachWindow(CommandWindow &window)
{
    m_rasteriser->setWindow(&window);
}

ConversionStages ConversionPipeline::stages() const
{
    return {m_rasteriser.get(), m_printer.get()};
}
