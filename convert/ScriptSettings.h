// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "keystore/PdfWriterOptions.h"
#include "keystore/PrinterPreferences.h"
#include "platform/ChildEnvironment.h"

#include <chrono>
#include <QSize>
#include <QString>
#include <QStringList>

struct EpsHeader;

// What the rasterising script is told to make for the printer's next page,
// and within which limits. The page size in points, paper or figure, the
// kind of page and its resolution are the run's printer preferences, the
// ones the printer is handed too, so the page the script draws is the page
// the printer places. Every value the script works with is handed over
// from here; the script keeps a fallback for the paper alone (A4, so that
// a page is never sized by the system's paper settings).
struct ScriptSettings
{
    QSize pagePoints{595, 842}; // A4 unless the preferences say otherwise
    PdfWriterOptions options;
    // How long Ghostscript may take for one figure, all its runs together.
    std::chrono::seconds timeLimit = defaultTimeLimit();
    // How much memory Ghostscript may use, in KiB.
    qint64 memoryKb = defaultMemoryKb();
    int jpegQuality = defaultJpegQuality(); // 1 to 100

    static ScriptSettings from(const PrinterPreferences &preferences);

    // The limits and quality may be set in this program's environment, for
    // a slow machine or a test that needs a short limit: EPS2JPG_TIMEOUT in
    // whole seconds (else 120), EPS2JPG_MEMORY_KB (else 2 GiB) and
    // EPS2JPG_QUALITY from 1 to 100 (else 90). A value that is not a usable
    // number means the default.
    static std::chrono::seconds defaultTimeLimit();
    static qint64 defaultMemoryKb();
    static int defaultJpegQuality();

    // The files the script may leave in the staging folder: one of them.
    // A lossless page is a PNG, or a PAM file when the figure is CMYK.
    QStringList pageFileNames() const;
    // The script's environment for the staged file read as `header`: these
    // settings, and where the file's PostScript is and its box, or why it has
    // none. Every variable is set, empty when it has nothing to say, so one
    // in this program's own environment never reaches the script. The
    // figure's title and creator go to the printer with the page, not
    // through the script.
    ChildEnvironment environment(const EpsHeader &header) const;
};
