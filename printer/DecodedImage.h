// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

// A picture decoded by Qt's image library: 8-bit grey or RGB samples, rows
// one after another without padding, transparency already laid over white.
struct DecodedImage
{
    int width = 0;
    int height = 0;
    int channels = 3; // 1 grey, 3 RGB
    QByteArray samples;
};
