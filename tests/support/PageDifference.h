// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QRect>
#include <QString>

// How far a page drawn by Pressling is from Ghostscript's own drawing of the
// same figure at the same resolution, within a region of both (the figure's
// box on its page). Both are averaged over cells of `cell` x `cell` pixels
// first: a hairline drawn a PDF viewer's way is a pixel wide where
// Ghostscript spreads it over two, and a JPEG blurs the colour of thin
// lines, neither of which changes what the figure shows.
struct PageDifference
{
    QString sizeMismatch;      // "" when the two are the same size, give or take a pixel
    double meanDifference = 0; // 0..255, over every channel of the region
    double differingShare = 0; // of the region's pixels, off by more than a third

    static PageDifference between(const QImage &page, const QImage &reference, const QRect &region,
                                  int cell);
    // "" when the page is within the tolerances; else what differs, in words.
    QString beyond(double meanTolerance, double shareTolerance) const;
};
