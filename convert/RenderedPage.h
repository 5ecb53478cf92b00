// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "keystore/PrintJobDescription.h"

#include <optional>
#include <QSizeF>
#include <QString>

// One entry's page as the rasteriser hands it to the printer: the file the
// script left, what it holds, what it covers, and the facts of the figure
// that go into the PDF. It travels as one value from stage to stage and on to
// the printer program in its job, so nothing of one entry is looked up again
// elsewhere.
struct RenderedPage
{
    // What the page holds, in the printer job's own words: a PAM page holds
    // 8-bit CMYK samples (a lossless page of a CMYK figure), a PDF page is a
    // vector page.
    using Kind = PrintJobDescription::Kind;
    using Colour = PrintJobDescription::Colour;

    QString path; // in the run's staging folder, through its held handle
    Kind kind = Kind::Jpeg;
    Colour colour = Colour::Rgb;
    // The figure's box in points when the page is fitted to it: an image's
    // pixels cannot give it to a hundredth of a point. Nothing on paper.
    std::optional<QSizeF> figurePoints;
    QString title;   // the figure's %%Title, else its file's name
    QString creator; // its %%Creator, "" when it has none
};
