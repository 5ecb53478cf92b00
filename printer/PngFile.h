// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <optional>
#include <QByteArray>
#include <string>

// A PNG file as the printer reads it without Qt's image library: its header
// and its compressed rows. Plain files (8-bit grey or RGB, no palette, no
// transparency, not interlaced: what Ghostscript writes) are decoded here;
// the printer starts once per page, and loading the GUI library alone would
// cost it more than most pages do.
class PngFile
{
public:
    // Nothing when `bytes` is not a PNG file. Throws std::runtime_error, with
    // a one-line reason, when it is one but damaged.
    static std::optional<PngFile> read(const QByteArray &bytes);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool plain() const;
    // Samples per pixel of a plain file: 1 grey, 3 RGB.
    int channels() const { return m_colourType == 2 ? 3 : 1; }

    // The IDAT chunks joined: one zlib stream of rows, each led by its PNG
    // filter byte, as PDF's Flate filter with PNG predictors reads them.
    const std::string &compressedRows() const { return m_compressed; }

    // Hands the rows of a plain file, unfiltered, to `row` one after another
    // (width() * channels() bytes each) until it returns false. Returns
    // whether every row was handed over. Throws std::runtime_error when the
    // compressed rows are damaged or too few.
    bool decodeRows(const std::function<bool(const unsigned char *row)> &row) const;

private:
    int m_width = 0;
    int m_height = 0;
    int m_bitDepth = 0;
    int m_colourType = 0;
    bool m_interlaced = false;
    bool m_transparency = false;
    std::string m_compressed;
};
