// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class RegistryStore;

// How the PDF printer makes its pages, kept under its key beside PaperSize.
// The printer program sizes and places each page by them, and the conversion
// reads the same values to tell the rasterising script what to make. A value
// that is missing or not one of the known words reads as the default, so a
// key written by hand or by an older program still prints.
struct PdfWriterOptions
{
    enum class Page
    {
        Paper,  // the printer's paper, the figure scaled onto it
        Figure, // the figure's own size, no margin
    };
    enum class Compression
    {
        Jpeg,
        Lossless,
    };

    static constexpr int MinResolution = 72;
    static constexpr int MaxResolution = 1200;

    Page page = Page::Paper;
    Compression compression = Compression::Jpeg;
    int resolution = 300; // dots per inch of a rendered page
    bool vectorPages = false;

    static PdfWriterOptions read(const RegistryStore &store);
    // Creates the printer's key when it is missing. Returns "" on success,
    // otherwise why not, in one line.
    QString write(RegistryStore &store) const;

    bool operator==(const PdfWriterOptions &) const = default;
};
