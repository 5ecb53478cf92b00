// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>
#include <string>
#include <vector>

// The colours of an image with few of them, gathered row by row: a page
// drawn from line art and text has a handful, and as an indexed image it
// takes a quarter to an eighth of the room, with every pixel kept.
class Palette
{
public:
    static constexpr int Most = 256;

    // Rows of `width` pixels of `channels` 8-bit samples: 1 grey, 3 RGB,
    // 4 CMYK.
    Palette(int width, int channels);

    // Adds the colours of one row; false once there are more than Most.
    bool add(const unsigned char *row);

    int size() const { return int(m_colours.size()); }
    // Every colour is a shade of grey (never said of CMYK, where black ink
    // and equal inks are not the same grey).
    bool grey() const { return m_grey; }
    // Bits per index: 1, 2, 4 or 8.
    int bits() const;

    // The row as indices of bits() each, packed from the high bit, the last
    // byte padded with zeros, as PDF reads an indexed image.
    void pack(const unsigned char *row, unsigned char *packed) const;
    size_t packedRowBytes() const { return (size_t(m_width) * size_t(bits()) + 7) / 8; }

    // The colours in index order, as the lookup string of PDF's /Indexed
    // colour space: one byte each when grey, else one per channel.
    std::string lookup() const;

private:
    quint32 colourAt(const unsigned char *row, int x) const;
    // The slot holding `colour`, or the empty slot where it would go.
    size_t slotFor(quint32 colour) const;

    int m_width;
    int m_channels;
    bool m_grey = true;
    std::vector<quint32> m_colours;
    // Open addressing: colour + 1 (0 is empty; every 32-bit CMYK colour
    // fits) and its index.
    std::vector<quint64> m_keys;
    std::vector<int> m_indices;
};
