// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Printer.h"

#include "platform/RuntimeError.h"

using namespace Qt::StringLiterals;

// Only the two modes the enum names pass; any other value cast into ScaleMode throws before
// m_scaleMode changes.
void Printer::setScaleMode(ScaleMode mode)
{
    if (mode != ScaleMode::Twips && mode != ScaleMode::Pixels)
        throw RuntimeError(u"Invalid property value"_s);
    m_scaleMode = mode;
}

// Twips per device pixel: at 600 dpi that is 1440 / 600 = 2.4, so 4800 drawable pixels read as
// 11520 twips.
double Printer::unitsPerPixel() const
{
    return m_scaleMode == ScaleMode::Pixels ? 1.0 : 1440.0 / resolution();
}

double Printer::scaleWidth() const
{
    return drawableSize().width() * unitsPerPixel();
}

double Printer::scaleHeight() const
{
    return drawableSize().height() * unitsPerPixel();
}

void Printer::paintPicture(const QByteArray &encoded, const QByteArray &format,
                           const QRectF &target)
{
    // Divides by the factor scaleWidth() multiplies by, so a target of scaleWidth() by
    // scaleHeight() covers the drawable area.
    const double toPixels = 1.0 / unitsPerPixel();
    drawPicture(encoded, format,
                QRectF(target.x() * toPixels, target.y() * toPixels, target.width() * toPixels,
                       target.height() * toPixels));
}
