// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/LeftPage.h"

#include "convert/StagingFolder.h"

#include <algorithm>
#include <QFile>
#include <QFileInfo>

namespace {

using Colour = RenderedPage::Colour;

// One component is grey and four are CMYK; three, and any other count a damaged header might give,
// are taken as RGB.
Colour fromComponents(int components)
{
    switch (components) {
    case 1:
        return Colour::Grey;
    case 4:
        return Colour::Cmyk;
    default:
        return Colour::Rgb;
    }
}

// The component count in the JPEG's frame header: the markers before it are
// walked by their lengths, so no image data is read.
Colour jpegColour(QFile &file)
{
    // A JPEG must open with the FF D8 start marker; anything else is taken as RGB.
    if (file.read(2) != "\xff\xd8")
        return Colour::Rgb;
    for (;;) {
        // Each segment starts with FF, a type byte and a big-endian length that counts its own two
        // bytes. Entropy data or a short read ends the walk as RGB.
        const QByteArray marker = file.read(4);
        if (marker.size() < 4 || quint8(marker[0]) != 0xff)
            return Colour::Rgb;
        const int type = quint8(marker[1]);
        const int length = (quint8(marker[2]) << 8) | quint8(marker[3]);
        // SOF0 to SOF15, except DHT (C4), JPG (C8) and DAC (CC).
        if (type >= 0xc0 && type <= 0xcf && type != 0xc4 && type != 0xc8 && type != 0xcc) {
            // The frame header is precision (1 byte), height (2), width (2), then the component
            // count at byte 5.
            const QByteArray frame = file.read(6);
            return frame.size() == 6 ? fromComponents(quint8(frame[5])) : Colour::Rgb;
        }
        // The length's two bytes are already read, so an APP0 of length 16 skips 14 more. A length
        // under 2, or a seek that fails, stops the loop.
        if (length < 2 || !file.seek(file.pos() + length - 2))
            return Colour::Rgb;
    }
}

// The colour type in the PNG's IHDR chunk: 0 and 4 are grey (4 with alpha),
// the rest (RGB, palette, RGBA) colour.
Colour pngColour(QFile &file)
{
    // 26 bytes hold the 8-byte signature, the chunk length, "IHDR" at 12, width, height and bit
    // depth, which puts the colour type at 25.
    const QByteArray head = file.read(26);
    if (head.size() < 26 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return Colour::Rgb;
    const int type = quint8(head[25]);
    return type == 0 || type == 4 ? Colour::Grey : Colour::Rgb;
}

} // namespace

namespace LeftPage {

std::optional<RenderedPage> find(const QString &folder, const QStringList &names)
{
    // The names are joined to `folder` without a separator, so the folder text must end in "/".
    // The first existing name wins, so their order decides the kind.
    const auto name = std::find_if(names.begin(), names.end(), [&](const QString &candidate) {
        return QFileInfo::exists(folder + candidate);
    });
    if (name == names.end())
        return std::nullopt;
    RenderedPage page;
    page.path = folder + *name;
    // A name matching none of the three keeps RenderedPage's default kind.
    if (*name == StagingFolder::PngPageName)
        page.kind = RenderedPage::Kind::Png;
    else if (*name == StagingFolder::PamPageName)
        page.kind = RenderedPage::Kind::Pam;
    else if (*name == StagingFolder::PdfPageName)
        page.kind = RenderedPage::Kind::Pdf;
    page.colour = colourOf(page.path, page.kind);
    // Without a note, or without a usable Size line, figurePoints stays unset.
    QFile note(folder + StagingFolder::JobNoteName);
    if (note.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : note.readAll().split('\n')) {
            if (!line.startsWith("Size: "))
                continue;
            // "Size: 612 792" gives 612 by 792. A line without exactly two positive numbers is
            // skipped, and a later good line replaces an earlier one.
            const QList<QByteArray> numbers = line.sliced(6).simplified().split(' ');
            bool wide = false, high = false;
            const QSizeF size(numbers.value(0).toDouble(&wide), numbers.value(1).toDouble(&high));
            if (numbers.size() == 2 && wide && high && size.width() > 0 && size.height() > 0)
                page.figurePoints = size;
        }
    }
    return page;
}

RenderedPage::Colour colourOf(const QString &path, RenderedPage::Kind kind)
{
    if (kind == RenderedPage::Kind::Pam)
        return Colour::Cmyk;
    if (kind == RenderedPage::Kind::Pdf)
        return Colour::Rgb;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Colour::Rgb;
    // Any kind but PNG is read as a JPEG.
    return kind == RenderedPage::Kind::Png ? pngColour(file) : jpegColour(file);
}

} // namespace LeftPage
