// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/LeftPage.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

using Colour = RenderedPage::Colour;
using Kind = RenderedPage::Kind;

// A 4×3 grey image, encoded in memory with Qt's writer. The chosen format decides whether grey or
// colour components are written, which is what colourOf must recover.
QByteArray encoded(QImage::Format format, const char *type)
{
    QImage image(4, 3, format);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, type);
    return bytes;
}

// A JPEG as far as its frame header, with `components` colour components,
// after a segment the reader must step over.
QByteArray jpegHeader(char components)
{
    // The length is passed explicitly because the bytes contain NULs, and the plain const char*
    // constructor would stop at the first one.
    return QByteArray("\xff\xd8\xff\xe0\x00\x04xx\xff\xc2\x00\x0b\x08\x00\x03\x00\x04", 17) +
           components;
}

// colourOf reads the header of the kind it is given. A PNG with alpha counts as RGB, a PAM of
// depth 4 as CMYK, and a PDF as RGB. Bytes that are not the named kind also come out as RGB.
TEST(LeftPage, theColourModelIsReadFromThePagesOwnHeader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        QByteArray bytes;
        Kind kind;
        Colour colour;
    } cases[] = {
        {encoded(QImage::Format_Grayscale8, "JPEG"), Kind::Jpeg, Colour::Grey},
        {encoded(QImage::Format_RGB32, "JPEG"), Kind::Jpeg, Colour::Rgb},
        {jpegHeader(4), Kind::Jpeg, Colour::Cmyk},
        {jpegHeader(1), Kind::Jpeg, Colour::Grey},
        {encoded(QImage::Format_Grayscale8, "PNG"), Kind::Png, Colour::Grey},
        {encoded(QImage::Format_ARGB32, "PNG"), Kind::Png, Colour::Rgb},
        {"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\n", Kind::Pam, Colour::Cmyk},
        {"%PDF-1.7\n", Kind::Pdf, Colour::Rgb},
        {"not an image", Kind::Jpeg, Colour::Rgb},
    };
    int index = 0;
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::number(index++));
        ASSERT_TRUE(writeFile(path, c.bytes));
        // index has already been incremented, so index - 1 is the case that failed.
        EXPECT_EQ(LeftPage::colourOf(path, c.kind), c.colour) << "case " << index - 1;
    }
}

// With no page present, find returns nothing. With current.pam present, the kind follows the name,
// even a bare P7 header comes out CMYK, and only the Size line of current.job is used: its two
// numbers become figurePoints, and its Title line is not taken.
TEST(LeftPage, thePageLeftCarriesItsKindAndTheFiguresBoxFromTheNote)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + u'/';
    EXPECT_FALSE(LeftPage::find(folder, {u"current.png"_s, u"current.pam"_s}));

    ASSERT_TRUE(writeFile(folder + u"current.pam"_s, "P7\n"));
    ASSERT_TRUE(writeFile(folder + u"current.job"_s, "Size: 144 72.5\nTitle: ignored\n"));
    const std::optional<RenderedPage> page =
        LeftPage::find(folder, {u"current.png"_s, u"current.pam"_s});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->path, folder + u"current.pam"_s);
    EXPECT_EQ(page->kind, Kind::Pam);
    EXPECT_EQ(page->colour, Colour::Cmyk);
    EXPECT_EQ(page->figurePoints, QSizeF(144, 72.5));
    EXPECT_TRUE(page->title.isEmpty()) << "the figure's title is not the script's to say";
}

} // namespace
