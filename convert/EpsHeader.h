// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <QByteArrayView>
#include <QString>

// What the rasterising script needs to know from an EPS file before
// Ghostscript sees it: where its PostScript is, the figure's box, or why no
// page can be drawn from it. Read once per entry from the staged copy.
struct EpsHeader
{
    // The figure's box in points, lower left to upper right, never empty.
    struct Box
    {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool operator==(const Box &) const = default;
    };

    // Why no page can be drawn from the file, in words the user reads; ""
    // when it is PostScript.
    QString refusal;
    // Where the PostScript is in the file: all of it, or the one section a
    // DOS binary EPS header names beside its TIFF or WMF preview.
    qint64 offset = 0;
    qint64 length = 0;
    // The high-resolution box when there is a usable one, else the ordinary
    // one; each from the header, or from the trailer when the header defers
    // it with "(atend)". None: the script measures the ink instead.
    std::optional<Box> box;
    // The header's %%Title and %%Creator, a string in parentheses read as
    // PostScript writes it, the bytes as UTF-8 when they are that, else as
    // Latin-1; "" when there is none.
    QString title;
    QString creator;

    static EpsHeader parse(QByteArrayView file);
    static EpsHeader read(const QString &path);
};
