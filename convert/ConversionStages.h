// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class PrinterStage;
class RasteriserStage;

// The two stages a conversion run drives for every entry.
struct ConversionStages
{
    RasteriserStage *rasteriser = nullptr;
    PrinterStage *printer = nullptr;
};
