// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <QByteArray>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <QSize>
#include <string>

// The picture of a job as an image XObject. A JPEG is carried as a DCT stream,
// unchanged but for a CMYK one's colour profile; any other image, a CMYK PAM
// file too, is kept without loss (see LosslessImage).
struct JobImage
{
    QPDFObjectHandle xobject;
    QSize pixels;

    // The most pixels a page image may have: a page made for the job holds
    // its figure's or its paper's pixels at the job's resolution (a pixel
    // more for rounding); none larger, and none over MaxPixels in all, is
    // taken, whatever its header claims.
    struct Bound
    {
        std::optional<QSize> largest;
        std::string of; // "figure's", "paper's"
    };
    static constexpr qint64 MaxPixels = 1'000'000'000;

    // Throws std::runtime_error, with a one-line reason, when `file` (the
    // bytes of a JPEG, PNG, ... file) cannot be read as a picture, or its
    // pixels are more than `bound` allows. A size is checked from the
    // file's header, before anything is decoded.
    static JobImage make(QPDF &pdf, const QByteArray &file, const Bound &bound = {});
};
