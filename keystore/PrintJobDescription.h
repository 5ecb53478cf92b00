// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "keystore/PdfWriterOptions.h"

#include <optional>
#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

// One job of the printer "Quillmark PDF Writer", everything the printer
// program needs to make its page, handed to it whole on its standard input.
// Nothing of a job travels through the printer's key: the key holds what the
// user sets, and the job carries the run's paper and options as the run
// read them when it started.
//
// The format: "Name: value" lines in UTF-8, each ended by "\n", then an
// empty line, then the page's bytes to the end. The lines, in this order,
// those in brackets only when they have a value:
//   Paper: WIDTH HEIGHT NAME    whole points, portrait; "595 842 a4"
//   Page: paper|figure
//   Resolution: DPI
//   Compression: jpeg|lossless
//   Vector: 0|1
//   [Rect: X Y WIDTH HEIGHT]    points from the page's top-left corner
//   [Figure: WIDTH HEIGHT]      the figure's size in points
//   [Folder: DEVICE INODE]      the output folder the run holds: the PDF
//                               goes into that folder only, never into
//                               whatever has its name by now
//   [Title: TEXT]
//   [Creator: TEXT]
//   Kind: jpeg|png|pam|pdf
//   Colour: grey|rgb|cmyk
// In TEXT, "%", control characters and DEL are written as %XX (hex), so
// a title may hold newlines, colons and any other character.
struct PrintJobDescription
{
    enum class Kind
    {
        Jpeg,
        Png,
        Pam, // 8-bit CMYK samples
        Pdf,
    };
    enum class Colour
    {
        Grey,
        Rgb,
        Cmyk,
    };

    QString paperName = QStringLiteral("a4");
    QSize paperPoints{595, 842};
    PdfWriterOptions options;
    // Where the page goes on paper; nothing for the whole page.
    std::optional<QRectF> rect;
    // The figure's box in points, the page's size when it is fitted to the
    // figure: an image's pixels cannot give it to a hundredth of a point.
    std::optional<QSizeF> figure;
    // The output folder's identity when the run began (stat's st_dev and
    // st_ino); nothing when the run did not hold one.
    struct Folder
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Folder &) const = default;
    };
    std::optional<Folder> folder;
    QString title;
    QString creator;
    Kind kind = Kind::Jpeg;
    Colour colour = Colour::Rgb;
    QByteArray page; // the page's file: a JPEG, PNG, PAM or PDF

    QByteArray write() const;
    // Returns nothing and sets `error` (one line) when `bytes` hold no job.
    static std::optional<PrintJobDescription> parse(QByteArray bytes, QString *error);

    bool operator==(const PrintJobDescription &) const = default;
};
