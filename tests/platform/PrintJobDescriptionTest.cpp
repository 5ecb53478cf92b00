// SPDX-License-Identifier: GPL-3.0-or-later

#include "keystore/PrintJobDescription.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The page is built with an explicit length of 32, so its embedded NUL and the three bytes after
// it stay part of the job.
TEST(PrintJobDescription, aJobReadsBackAsItWasWrittenWhateverItsTextHolds)
{
    // The page's bytes may hold anything, line ends and empty lines too.
    const QByteArray page = QByteArray("\xff\xd8 page\n\nTitle: not a line\r\n\0end", 32);
    // The titles hold a line break followed by "name: value" text, non-ASCII letters, outer
    // whitespace, percent sequences and a null string, and each must come back unchanged.
    const QString titles[] = {u"Chart: two lines\nsecond: line"_s, u"Größe 50 % \u2014 Δt"_s,
                              u" spaced \r\t"_s, u"%41 stays %41"_s, QString()};
    for (const QString &title : titles) {
        PrintJobDescription job;
        job.paperName = u"letter"_s;
        job.paperPoints = {612, 792};
        job.options.page = PdfWriterOptions::Page::Figure;
        job.options.compression = PdfWriterOptions::Compression::Lossless;
        job.options.resolution = 150;
        job.options.vectorPages = true;
        job.rect = QRectF(0, 0.5, 612, 791.25);
        job.figure = QSizeF(144.37, 72);
        job.title = title;
        job.creator = u"plot 2.1: \"fig\""_s;
        job.kind = PrintJobDescription::Kind::Pam;
        job.colour = PrintJobDescription::Colour::Cmyk;
        job.page = page;
        QString error;
        // parse returns a job only on success; otherwise it leaves the reason in error.
        const auto read = PrintJobDescription::parse(job.write(), &error);
        ASSERT_TRUE(read) << error.toStdString();
        // Equality covers every field set above, the raw page bytes included.
        EXPECT_EQ(*read, job) << title.toStdString();
    }
}

TEST(PrintJobDescription, aJobWithoutItsValuesOrWithStrangeLinesIsRefused)
{
    // The text of a default job; each case below damages it in exactly one way, and the replace
    // calls depend on that text holding those exact lines.
    const QByteArray whole = PrintJobDescription().write();
    const QByteArray cases[] = {
        QByteArray(),
        "Paper: 595 842 a4\n",                 // no empty line
        whole.sliced(whole.indexOf('\n') + 1), // no Paper line
        "Bogus: 1\n" + whole,                  // unknown name
        "Page: paper\n" + whole,               // twice
        QByteArray(whole).replace("Resolution: 300", "Resolution: 9"),
        QByteArray(whole).replace("Kind: jpeg", "Kind: gif"),
        QByteArray(whole).replace("Paper: 595 842 a4", "Paper: 595 a4"),
        "Rect: 0 0 -1 5\n" + whole,
        "Figure: 1 nan\n" + whole,
    };
    // Each case must be refused and must come with a reason that is not empty.
    for (const QByteArray &bytes : cases) {
        QString error;
        EXPECT_FALSE(PrintJobDescription::parse(bytes, &error)) << bytes.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
