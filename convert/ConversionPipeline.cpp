#include "convert/ConversionPipeline.h"

#include "convert/PdfPrinterStage.h"
#include "convert/PrinterStage.h"
#include "convert/ScriptRasteriserStage.h"
#include "platform/keystore/IniRegistryStore.h"
#include "platform/Platform.h"

using namespace Qt::StringLiterals;

namespace {

// The script as installed beside the program, with its default limits,
// drawing the pages the printer's key asks for.
ScriptRasteriserOptions installedScript(const Platform &platform,
                                        const ConversionPipeline::Folders &folders)
{
    ScriptRasteriserOptions options;
    options.applicationFolder = platform.applicationFolder;
    options.stagingFolder = folders.staging;
    options.printerKey = platform.registry;
    options.keyFolder = folders.key.isEmpty() ? IniRegistryStore::defaultRoot() : folders.key;
    return options;
}

} // namespace

ConversionPipeline::ConversionPipeline(const Platform &platform, Folders folders)
    : m_rasteriser(std::make_unique<ScriptRasteriserStage>(*platform.shell,
                                                           installedScript(platform, folders)))
{
    // The printer picks the image up where the rasteriser left it: the
    // staging folder may be the user's own when the program's is read-only.
    m_printer = std::make_unique<PdfPrinterStage>(PdfPrinterStage::Parts{
        *platform.registry, *platform.printers,
        [rasteriser = m_rasteriser.get()] { return rasteriser->stagingFolder(); }});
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
