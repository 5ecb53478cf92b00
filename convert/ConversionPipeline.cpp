#include "convert/ConversionPipeline.h"

#include "convert/PrinterStage.h"
#include "convert/ScriptRasteriserStage.h"
#include "platform/Platform.h"

namespace {

// Stand-in until the printer is wired in: the run walks the list and makes
// no PDF.
class NoPrinter : public PrinterStage
{
public:
    QCoro::Task<> handshake(QString, ErrorTrap &) override { co_return; }
    QCoro::Task<Outcome> print(QString, ErrorTrap &) override { co_return Outcome::NoImage; }
};

// The script as installed beside the program, with its default limits.
ScriptRasteriserOptions installedScript(const Platform &platform)
{
    ScriptRasteriserOptions options;
    options.applicationFolder = platform.applicationFolder;
    return options;
}

} // namespace

ConversionPipeline::ConversionPipeline(const Platform &platform)
    : m_rasteriser(
          std::make_unique<ScriptRasteriserStage>(*platform.shell, installedScript(platform))),
      m_printer(std::make_unique<NoPrinter>())
{}

ConversionPipeline::~ConversionPipeline() = default;

void ConversionPipeline::attachWindow(CommandWindow &window)
{
    m_rasteriser->setWindow(&window);
}

ConversionStages ConversionPipeline::stages() const
{
    return {m_rasteriser.get(), m_printer.get()};
}
