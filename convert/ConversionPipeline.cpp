#include "convert/ConversionPipeline.h"

#include "convert/PdfPrinterStage.h"
#include "convert/PrinterStage.h"
#include "convert/RasteriserStage.h"
#include "platform/Platform.h"

using namespace Qt::StringLiterals;

namespace {

// Stand-ins until the script and the printer are wired in: every entry
// yields no image, so the run walks the list and makes no PDF.
class NoRasteriser : public RasteriserStage
{
public:
    QCoro::Task<bool> rasterise(QString, ErrorTrap &) override { co_return true; }
};

} // namespace

ConversionPipeline::ConversionPipeline(const Platform &platform)
    : m_rasteriser(std::make_unique<NoRasteriser>()),
      m_printer(std::make_unique<PdfPrinterStage>(PdfPrinterStage::Parts{
          *platform.registry, *platform.printers,
          [folder = platform.applicationFolder] { return folder + u"/ps"_s; }}))
{}

ConversionPipeline::~ConversionPipeline() = default;

ConversionStages ConversionPipeline::stages() const
{
    return {m_rasteriser.get(), m_printer.get()};
}
