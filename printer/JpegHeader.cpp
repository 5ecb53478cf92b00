// SPDX-License-Identifier: GPL-3.0-or-later

#include "JpegHeader.h"

namespace {

// Markers without a length field.
bool standsAlone(unsigned char marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

bool isFrameStart(unsigned char marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

} // namespace

// Walks the segments after the two-byte start marker, each an 0xFF, a marker byte and, for most
// markers, a big-endian length. It returns the header only on reaching the scan after exactly one
// accepted frame segment.
std::optional<JpegHeader> JpegHeader::read(const QByteArray &bytes)
{
    const auto byte = [&bytes](qsizetype at) { return static_cast<unsigned char>(bytes.at(at)); };
    // The word is big-endian: the bytes 0x01 0x2C give 300.
    const auto word = [&](qsizetype at) { return (byte(at) << 8) | byte(at + 1); };
    const qsizetype size = bytes.size();
    if (size < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return std::nullopt;

    JpegHeader header;
    bool framed = false;
    qsizetype at = 2;
    while (at + 1 < size) {
        if (byte(at) != 0xFF)
            return std::nullopt;
        // The marker is the byte after the last 0xFF of a run, so FF FF D8 is read as marker 0xD8.
        while (at + 1 < size && byte(at + 1) == 0xFF) // fill bytes
            ++at;
        if (at + 1 >= size)
            break;
        const unsigned char marker = byte(at + 1);
        at += 2;
        if (standsAlone(marker))
            continue;
        // A length needs two more bytes. Reaching 0xD9 before a scan breaks the loop, so the
        // result is nothing.
        if (marker == 0xD9 || at + 2 > size)
            break;
        const int length = word(at);
        // The length counts its own two bytes but not the marker, so less than 2 cannot be right.
        // A segment running past the end stops the walk.
        if (length < 2 || at + length > size)
            break;
        const qsizetype data = at + 2;
        if (marker == 0xDA) // the scan begins: every header has been seen
            return framed ? std::optional(header) : std::nullopt;
        if (marker == 0xEE && length >= 2 + 5 && bytes.mid(data, 5) == "Adobe")
            header.adobe = true;
        if (marker == 0xE2 && length >= 2 + 12 &&
            bytes.mid(data, 12) == QByteArray("ICC_PROFILE", 12))
            header.profileSegments.emplace_back(at - 2, length + 2);
        if (isFrameStart(marker)) {
            // A second frame segment makes the file unusable, as does one too short for its six
            // fields.
            if (framed || length < 2 + 6)
                return std::nullopt;
            const bool huffman = marker <= 0xC2;
            const int precision = byte(data);
            header.height = word(data + 1);
            header.width = word(data + 3);
            header.components = byte(data + 5);
            const bool components =
                header.components == 1 || header.components == 3 || header.components == 4;
            if (!huffman || precision != 8 || !components || header.width == 0 ||
                header.height == 0)
                return std::nullopt;
            framed = true;
        }
        // Moves past the length field and the data to the next marker.
        at += length;
    }
    return std::nullopt;
}
