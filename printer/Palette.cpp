// SPDX-License-Identifier: GPL-3.0-or-later

#include "Palette.h"

#include <algorithm>

namespace {

constexpr size_t Slots = 1024;            // four times Most, so probes stay short
// The last colour starts as this value, which no 32-bit colour equals, so the first pixel of every
// row is always looked up.
constexpr quint64 NoColour = ~quint64(0); // beyond every 32-bit colour

size_t slotOf(quint32 colour)
{
    // The product wraps at 32 bits, mixing the colour's low bits into the top ones, which alone
    // are kept.
    return (colour * 2654435761u) >> 22; // the top 10 bits: 0 .. Slots - 1
}

} // namespace

Palette::Palette(int width, int channels)
    : m_width(width), m_channels(channels), m_keys(Slots, 0), m_indices(Slots, -1)
{}

inline quint32 Palette::colourAt(const unsigned char *row, int x) const
{
    const unsigned char *pixel = row + size_t(x) * size_t(m_channels);
    // Grey is repeated in three bytes, 0x80 giving 0x808080, so it has the same form as an RGB
    // grey and passes the grey test in add().
    if (m_channels == 1)
        return quint32(pixel[0]) * 0x010101u;
    if (m_channels == 4)
        return (quint32(pixel[0]) << 24) | (quint32(pixel[1]) << 16) | (quint32(pixel[2]) << 8) |
               quint32(pixel[3]);
    return (quint32(pixel[0]) << 16) | (quint32(pixel[1]) << 8) | quint32(pixel[2]);
}

size_t Palette::slotFor(quint32 colour) const
{
    size_t slot = slotOf(colour);
    // Linear probing stops at the colour or at an empty slot. add() stores at most Most (256)
    // colours in 1024 slots, so an empty slot is always found.
    while (m_keys[slot] != 0 && m_keys[slot] != quint64(colour) + 1)
        slot = (slot + 1) % Slots;
    return slot;
}

bool Palette::add(const unsigned char *row)
{
    // Neighbours mostly share a colour; only a change needs a look-up.
    quint64 last = NoColour;
    for (int x = 0; x < m_width; ++x) {
        const quint32 colour = colourAt(row, x);
        if (colour == last)
            continue;
        last = colour;
        const size_t slot = slotFor(colour);
        if (m_keys[slot] != 0)
            continue;
        // The 257th distinct colour ends the gathering; the rest of the row is not added.
        if (m_colours.size() == size_t(Most))
            return false;
        // Storing the colour plus one keeps colour 0 apart from an empty slot. The 64-bit key lets
        // 0xFFFFFFFF + 1 fit without wrapping.
        m_keys[slot] = quint64(colour) + 1;
        m_indices[slot] = int(m_colours.size());
        m_colours.push_back(colour);
        // A colour is grey only when all three bytes equal its low byte: 0x404040 is, 0x404041 is
        // not.
        m_grey = m_grey && m_channels != 4 && colour == (colour & 0xFF) * 0x010101u;
    }
    return true;
}

int Palette::bits() const
{
    const size_t count = m_colours.size();
    // For example, 5 colours need 4 bits and 17 need 8.
    return count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8;
}

void Palette::pack(const unsigned char *row, unsigned char *packed) const
{
    const int depth = bits();
    // Indices are ORed in, so the row must start as zeros.
    std::fill(packed, packed + packedRowBytes(), 0);
    quint64 last = NoColour;
    int index = 0;
    for (int x = 0; x < m_width; ++x) {
        const quint32 colour = colourAt(row, x);
        if (colour != last) {
            // Every colour met here must have been given to add() first; its slot then holds its
            // index.
            index = m_indices[slotFor(colour)];
            last = colour;
        }
        const size_t bit = size_t(x) * size_t(depth);
        // With 2 bits at x = 5, the index goes to bit 10: byte 1, shifted left by 8 - 2 - 2 = 4.
        packed[bit / 8] |= static_cast<unsigned char>(index << (8 - depth - int(bit % 8)));
    }
}

std::string Palette::lookup() const
{
    std::string table;
    for (const quint32 colour : m_colours) {
        if (m_grey) {
            // A grey table takes one byte per colour, its low byte.
            table.push_back(char(colour & 0xFF));
        } else if (m_channels == 4) {
            for (int shift = 24; shift >= 0; shift -= 8)
                table.push_back(char((colour >> shift) & 0xFF));
        } else {
            table.push_back(char(colour >> 16));
            table.push_back(char((colour >> 8) & 0xFF));
            table.push_back(char(colour & 0xFF));
        }
    }
    return table;
}
