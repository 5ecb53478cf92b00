// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/EpsHeader.h"

#include <gtest/gtest.h>
#include <QtEndian>

using namespace Qt::StringLiterals;
using Box = EpsHeader::Box;

namespace {

// A DOS binary EPS: the 30-byte header, the PostScript, then a preview.
QByteArray withBinaryHeader(const QByteArray &postscript, quint32 offset = 30,
                            std::optional<quint32> length = std::nullopt)
{
    // The header is 30 bytes, left zero except three little-endian fields: a fixed four-byte mark
    // at byte 0, the PostScript offset at byte 4 and its length at byte 8. The default offset of
    // 30 puts the PostScript straight after the header.
    QByteArray header(30, '\0');
    qToLittleEndian(0xC6D3D0C5u, header.data());
    qToLittleEndian(offset, header.data() + 4);
    // With no length given, the section covers exactly the PostScript passed in. Giving 0 or an
    // oversized length lets the refusal cases build headers that name nothing or run past the end.
    qToLittleEndian(length.value_or(quint32(postscript.size())), header.data() + 8);
    // Forty bytes that are not PostScript follow the section, so a parser that read past the
    // stated length would meet them. For N bytes of PostScript the file is 30 + N + 40 bytes long.
    return header + postscript + QByteArray(40, '\xAB');
}

// Every case here is a plain-text EPS, so there is never a refusal, the PostScript always starts
// at 0 and spans the whole file, and only the box differs from case to case.
TEST(EpsHeader, findsTheFiguresBoxAsTheCommentsGiveIt)
{
    const QByteArray start = "%!PS-Adobe-3.0 EPSF-3.0\n";
    // The cases set out the rules. A box with no width, such as 0 0 0 10 or 5 0 5 10, is passed
    // over, as is any box without exactly four numbers. The header ends at the first line that is
    // neither blank nor a comment, or at %%EndComments. A box after %%Trailer counts only when the
    // header said (atend), and then the last usable one wins.
    const struct
    {
        const char *what;
        QByteArray eps;
        // nullopt means the parser must report that it found no box at all.
        std::optional<Box> box;
    } cases[] = {
        {"ordinary box", start + "%%BoundingBox: 0 0 200 400\n%%EndComments\n",
         Box{0, 0, 200, 400}},
        {"the high-resolution box wins, wherever it stands",
         start + "%%BoundingBox: 10 20 128 84\n%%HiResBoundingBox: 10.25 20.5 127.75 83.25\n",
         Box{10.25, 20.5, 127.75, 83.25}},
        {"every way of writing a number", start + "%%BoundingBox:\t+5  -.5 7. 1e2 \n",
         Box{5, -0.5, 7, 100}},
        {"the first usable box in the header",
         start + "%%BoundingBox: 0 0 0 10\n%%BoundingBox: 1 2 3 4\n%%BoundingBox: 5 6 7 8\n",
         Box{1, 2, 3, 4}},
        {"unusable boxes",
         start + "%%BoundingBox: 0 0 10\n%%BoundingBox: 0 0 10 10 10\n"
                 "%%BoundingBox: 0 0 1O 10\n%%BoundingBox: 5 0 5 10\n"
                 "%%BoundingBox: 0 0 1e 10\n%%BoundingBox: 0 0 . 10\n",
         std::nullopt},
        {"the header ends at the first line of program",
         start + "%comment\n\n  \t\n0 0 moveto\n%%BoundingBox: 0 0 10 10\n", std::nullopt},
        {"and at %%EndComments", start + "%%EndComments\n%%BoundingBox: 0 0 10 10\n", std::nullopt},
        {"box at the end: the last usable one after the trailer begins",
         start + "%%BoundingBox: (atend)\n%%EndComments\n%%BoundingBox: 0 0 1 1\n"
                 "%%Trailer\n%%BoundingBox: 0 0 300 100\n%%BoundingBox: 0 0 300 200\n"
                 "%%BoundingBox: bad\n%%EOF\n",
         Box{0, 0, 300, 200}},
        {"a box at the end no header asked for",
         start + "%%EndComments\n%%Trailer\n%%BoundingBox: 0 0 300 100\n", std::nullopt},
        {"a high-resolution box at the end beats an ordinary one in the header",
         start + "%%BoundingBox: 0 0 301 101\n%%HiResBoundingBox: (atend)\n%%EndComments\n"
                 "%%Trailer\n%%HiResBoundingBox: 0 0 300.5 100.5\n",
         Box{0, 0, 300.5, 100.5}},
        {"old Mac line ends", "%!PS-Adobe-3.0\r%%BoundingBox: 0 0 130 80\r%%EndComments\r",
         Box{0, 0, 130, 80}},
        {"DOS line ends", "%!PS-Adobe-3.0\r\n\r\n%%BoundingBox: 0 0 130 80\r\n10 10 moveto\r\n",
         Box{0, 0, 130, 80}},
        {"a leading Ctrl-D", "\x04" + start + "%%BoundingBox: 0 0 20 40\n", Box{0, 0, 20, 40}},
    };
    for (const auto &c : cases) {
        // Adds the case's description to any failure reported inside this iteration.
        SCOPED_TRACE(c.what);
        const EpsHeader header = EpsHeader::parse(c.eps);
        EXPECT_EQ(header.refusal, QString());
        EXPECT_EQ(header.offset, 0);
        // Without a binary header, the whole file is the PostScript.
        EXPECT_EQ(header.length, c.eps.size());
        EXPECT_EQ(header.box, c.box);
    }
}

TEST(EpsHeader, findsThePostScriptOrSaysWhyThereIsNone)
{
    const QByteArray postscript = "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 0 0 300 150\r\n";
    // The offset and length are reported even when the file is refused. A cut to 11 bytes ends
    // inside the length field, which starts at byte 8, so the header counts as damaged and the
    // whole 11-byte file is reported from 0. A length of 0x0FFFFFFF runs far past the 30 + N + 40
    // bytes that are really there.
    const struct
    {
        const char *what;
        QByteArray file;
        QString refusal;
        qint64 offset, length;
    } cases[] = {
        {"binary header", withBinaryHeader(postscript), {}, 30, postscript.size()},
        {"plain text", "hello\n", u"not a PostScript file"_s, 0, 6},
        {"empty", {}, u"not a PostScript file"_s, 0, 0},
        {"a binary header around text", withBinaryHeader("hello"), u"not a PostScript file"_s, 30,
         5},
        {"a damaged binary header", withBinaryHeader(postscript).left(11),
         u"the binary header is damaged"_s, 0, 11},
        {"a binary header naming nothing", withBinaryHeader(postscript, 30, 0),
         u"the binary header names no PostScript"_s, 30, 0},
        {"a section past the end", withBinaryHeader(postscript, 30, 0x0FFFFFFF),
         u"the file is cut short"_s, 30, 0x0FFFFFFF},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const EpsHeader header = EpsHeader::parse(c.file);
        EXPECT_EQ(header.refusal, c.refusal);
        EXPECT_EQ(header.offset, c.offset);
        EXPECT_EQ(header.length, c.length);
    }
    // The box is read from inside the section the binary header names, with DOS line ends.
    EXPECT_EQ(EpsHeader::parse(withBinaryHeader(postscript)).box, (Box{0, 0, 300, 150}));
}

} // namespace

TEST(EpsHeader, readsTitleAndCreatorAsOneLineOfText)
{
    const struct
    {
        // The title's string literal is split after \x9f because a hex escape would otherwise
        // swallow the following e. The cases show what is expected: the escapes \( \) and the
        // octal \050 \051 become brackets, \n and tabs become single spaces, bytes that are not
        // UTF-8 still yield Größe, and a %%Title after %%EndComments is ignored.
        QByteArray comments;
        QString title, creator;
    } cases[] = {
        {"%%Title: (Gr\xc3\xb6\xc3\x9f"
         "e \\(1\\)\\n\\050x\\051)\n%%Creator: plot 2.1\n",
         u"Größe (1) (x)"_s, u"plot 2.1"_s},
        {"%%Title: Gr\xf6\xdf"
         "e\n",
         u"Größe"_s, QString()},
        {"%%Creator: (a\tb)\n%%EndComments\n%%Title: late\n", QString(), u"a b"_s},
    };
    for (const auto &c : cases) {
        // The program line after the comments ends the header, as it would in a real figure.
        const QByteArray file = "%!PS-Adobe-3.0 EPSF-3.0\n" + c.comments + "0 0 moveto\n";
        const EpsHeader header = EpsHeader::parse(file);
        EXPECT_EQ(header.title, c.title) << c.comments.constData();
        EXPECT_EQ(header.creator, c.creator) << c.comments.constData();
    }
}
