// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

class PngFile;

// A picture stored without loss as an image XObject. One with at most 256
// colours becomes an indexed image of 1, 2, 4 or 8 bits per pixel; any
// other keeps its 8-bit grey, RGB or CMYK samples. Both are
// Flate-compressed with PNG predictors; a plain PNG with many colours keeps
// its own compressed rows when they are smaller, or the page too large to be
// worth compressing again.
namespace LosslessImage {

// Hands rows of 8-bit samples, one after another, to the function given
// until it returns false; returns whether every row was handed over. May be
// called twice.
using Rows = std::function<bool(const std::function<bool(const unsigned char *)> &)>;

struct Samples
{
    int width = 0;
    int height = 0;
    int channels = 3; // 1 grey, 3 RGB, 4 CMYK (ink amounts)
    Rows rows;
};

QPDFObjectHandle make(QPDF &pdf, const Samples &samples);
QPDFObjectHandle make(QPDF &pdf, const PngFile &plainPng);

} // namespace LosslessImage
