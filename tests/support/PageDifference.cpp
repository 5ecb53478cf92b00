// SPDX-License-Identifier: GPL-3.0-or-later

#include "PageDifference.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The image averaged over cells of `cell` x `cell` pixels.
QImage averaged(const QImage &image, int cell)
{
    // Converting first gives 32-bit pixels, so each scan line can be read as QRgb values whatever
    // the input format.
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    // Integer division leaves out a partial last row or column of cells (width 10 with cell 4
    // averages pixels 0 to 7 into 2 cells), and max keeps one cell for an image smaller than a
    // cell.
    QImage result(std::max(1, source.width() / cell), std::max(1, source.height() / cell),
                  QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y) {
        for (int x = 0; x < result.width(); ++x) {
            int red = 0, green = 0, blue = 0, count = 0;
            for (int dy = 0; dy < cell && y * cell + dy < source.height(); ++dy) {
                const auto *line =
                    reinterpret_cast<const QRgb *>(source.constScanLine(y * cell + dy));
                for (int dx = 0; dx < cell && x * cell + dx < source.width(); ++dx, ++count) {
                    red += qRed(line[x * cell + dx]);
                    green += qGreen(line[x * cell + dx]);
                    blue += qBlue(line[x * cell + dx]);
                }
            }
            // Averages truncate: a 2 x 2 cell whose red values sum to 45 gets red 11.
            result.setPixel(x, y, qRgb(red / count, green / count, blue / count));
        }
    }
    return result;
}

} // namespace

PageDifference PageDifference::between(const QImage &page, const QImage &reference,
                                       const QRect &region, int cell)
{
    PageDifference difference;
    // A missing image is reported through sizeMismatch, which beyond() returns before any
    // tolerance check.
    if (page.isNull() || reference.isNull()) {
        difference.sizeMismatch =
            page.isNull() ? QStringLiteral("no page image") : QStringLiteral("no reference image");
        return difference;
    }
    // One pixel either way is allowed: 2481 x 3508 is compared with 2480 x 3508, but 2482 is not.
    if (std::abs(page.width() - reference.width()) > 1 ||
        std::abs(page.height() - reference.height()) > 1) {
        difference.sizeMismatch = QStringLiteral("%1 x %2 pixels where Ghostscript has %3 x %4")
                                      .arg(page.width())
                                      .arg(page.height())
                                      .arg(reference.width())
                                      .arg(reference.height());
        return difference;
    }
    const QImage a = averaged(page, cell), b = averaged(reference, cell);
    // The region in pixels becomes cell coordinates, origin rounded down and size up: x 10, width
    // 21 with cell 4 gives x 2, width 6; it is then clipped to both averaged images.
    const QRect within =
        QRect(region.x() / cell, region.y() / cell, (region.width() + cell - 1) / cell,
              (region.height() + cell - 1) / cell)
            .intersected(a.rect())
            .intersected(b.rect());
    // An empty overlap leaves both measures at zero.
    if (within.isEmpty())
        return difference;
    double sum = 0;
    qint64 differing = 0;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const auto *left = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *right = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = within.left(); x <= within.right(); ++x) {
            const int red = std::abs(qRed(left[x]) - qRed(right[x]));
            const int green = std::abs(qGreen(left[x]) - qGreen(right[x]));
            const int blue = std::abs(qBlue(left[x]) - qBlue(right[x]));
            sum += red + green + blue;
            // A cell counts as differing when any one channel is off by more than 85, a third of
            // 255.
            differing += std::max({red, green, blue}) > 85;
        }
    }
    const double pixels = double(within.width()) * within.height();
    // Dividing by the three channels gives the mean per channel on the 0..255 scale.
    difference.meanDifference = sum / (3 * pixels);
    difference.differingShare = differing / pixels;
    return difference;
}

QString PageDifference::beyond(double meanTolerance, double shareTolerance) const
{
    // A size mismatch is reported instead of the numbers, which stay zero in that case.
    if (!sizeMismatch.isEmpty())
        return sizeMismatch;
    if (meanDifference <= meanTolerance && differingShare <= shareTolerance)
        return {};
    return QStringLiteral("pixels differ: mean %1 of 255 (at most %2), %3% of them by more than "
                          "a third (at most %4%)")
        .arg(meanDifference, 0, 'f', 1)
        .arg(meanTolerance, 0, 'f', 1)
        .arg(differingShare * 100, 0, 'f', 1)
        .arg(shareTolerance * 100, 0, 'f', 1);
}
