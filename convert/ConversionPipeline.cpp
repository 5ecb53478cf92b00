#include "convert/ConversionPipeline.h"

#include "convert/PrinterStage.h"
#include "convert/RasteriserStage.h"
#include "platform/Platform.h"

namespace {

// Stand-ins until the script and the printer are wired in: every entry
// yields no image, so the run walks the list and makes no PDF.
class NoRasteriser : public RasteriserStage
{
public:
    QCoro::Task<bool> rasterise(QString, ErrorTrap &) override { co_return true; }
};

class NoPrinter : public PrinterStage
{
public:
    QCoro::Task<> handshake(QString, ErrorTrap &) override { co_return; }
    QCoro::Task<Outcome> print(QString, ErrorTrap &) override { co_return Outcome::NoImage; }
};

} // namespace

ConversionPipeline::ConversionPipeline(const Platform &)
    : m_rasteriser(std::make_unique<NoRasteriser>()), m_printer(std::make_unique<NoPrinter>())
{}

ConversionPipeline::~ConversionPipeline() = default;

ConversionStages ConversionPipeline::stages() const
{
    return {m_rasteriser.get(), m_printer.get()};
}
