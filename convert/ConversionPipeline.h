#pragma once

#include "convert/ConversionStages.h"

#include <memory>

struct Platform;
class PrinterStage;
class RasteriserStage;

// Owns the real stages of a conversion, built over the system's services.
// The window and the command line both run their conversions through it.
class ConversionPipeline
{
public:
    explicit ConversionPipeline(const Platform &platform);
    ~ConversionPipeline();

    ConversionStages stages() const;

private:
    std::unique_ptr<RasteriserStage> m_rasteriser;
    std::unique_ptr<PrinterStage> m_printer;
};
