// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <QByteArray>
#include <utility>
#include <vector>

// What a PDF needs to know of a JPEG to carry it unchanged as a DCT stream.
struct JpegHeader
{
    int width = 0;
    int height = 0;
    int components = 0; // 1 grey, 3 colour, 4 CMYK
    // An Adobe marker is present: a four-component image then stores its
    // CMYK values inverted, as Adobe's programs write them.
    bool adobe = false;
    // Where the file's colour profile lies, as APP2 "ICC_PROFILE" segments:
    // offset and length of each, its marker included.
    std::vector<std::pair<qsizetype, qsizetype>> profileSegments;

    // The header of a JPEG that PDF readers decode as it stands: Huffman
    // coded (baseline, extended or progressive), 8 bits, 1, 3 or 4
    // components. Nothing for any other file.
    static std::optional<JpegHeader> read(const QByteArray &bytes);
};
