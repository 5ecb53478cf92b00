// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <QSize>

// The picture of a job as an image XObject. A JPEG is carried as a DCT stream,
// unchanged but for a CMYK one's colour profile; any other image, a CMYK PAM
// file too, is kept without loss (see LosslessImage).
struct JobImage
{
    QPDFObjectHandle xobject;
    QSize pixels;

    // Throws std::runtime_error, with a one-line reason, when `file` (the
    // bytes of a JPEG, PNG, ... file) cannot be read as a picture.
    static JobImage make(QPDF &pdf, const QByteArray &file);
};
