// SPDX-License-Identifier: GPL-3.0-or-later

#include "keystore/PaperSize.h"
#include "keystore/IniRegistryStore.h"
#include "keystore/PdfWriterKey.h"
#include "support/ScopedEnvironment.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

TEST(PaperSize, namesAsThePaperLibrarySpellsThem)
{
    // Each row pairs a name with its size in points, and the names mix letter case and outer
    // spaces to show that fromName ignores both.
    const struct
    {
        QString name;
        QSize points;
    } table[] = {
        {u"a4"_s, {595, 842}},       {u"A4"_s, {595, 842}},        {u"letter"_s, {612, 792}},
        {u"Legal"_s, {612, 1008}},   {u"a3"_s, {842, 1191}},       {u" a5 "_s, {420, 595}},
        {u"tabloid"_s, {792, 1224}}, {u"executive"_s, {522, 756}}, {u"b5"_s, {499, 709}},
    };
    for (const auto &row : table) {
        const auto paper = PaperSize::fromName(row.name);
        ASSERT_TRUE(paper) << row.name.toStdString();
        EXPECT_EQ(*paper, row.points) << row.name.toStdString();
    }
    // An unknown name and an empty name both give no value, not a fallback size.
    EXPECT_FALSE(PaperSize::fromName(u"bogus"_s));
    EXPECT_FALSE(PaperSize::fromName(QString()));
}

class PdfWriterPaper : public ::testing::Test
{
protected:
    // The key must exist before writeValue can store the printer's paper, because a write to a
    // missing key fails.
    PdfWriterPaper() { store.createKey(PdfWriterKey::KeyPath); }

    QTemporaryDir folder;
    IniRegistryStore store{folder.filePath(u"registry"_s)};
    QString conf = folder.filePath(u"papersize"_s);
};

TEST_F(PdfWriterPaper, theSystemDefaultComesFromTheVariableThenTheConfigurationFile)
{
    // The file opens with a comment and an empty line; the first other line, trimmed, gives
    // "legal", and the later "letter" line is never used.
    ASSERT_TRUE(writeFile(conf, "# the site's paper\n\n  legal  \nletter\n"));
    ScopedEnvironment environment("PAPERCONF", QFile::encodeName(conf));
    // PAPERSIZE takes precedence over the file that PAPERCONF names.
    environment.set("PAPERSIZE", "letter");
    EXPECT_EQ(PaperSize::systemName(), u"letter"_s);
    environment.unset("PAPERSIZE");
    EXPECT_EQ(PaperSize::systemName(), u"legal"_s);
}

TEST_F(PdfWriterPaper, thePrintersOwnValueComesFirstThenTheSystemThenA4)
{
    ASSERT_TRUE(writeFile(conf, "letter\n"));
    ScopedEnvironment environment("PAPERCONF", QFile::encodeName(conf));
    environment.unset("PAPERSIZE");

    ASSERT_TRUE(
        store.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize, u"a3"_s).isEmpty());
    // "a3" stored in the key gives 842 by 1191, the same size the name table expects.
    EXPECT_EQ(PaperSize::forPdfWriter(store), QSize(842, 1191));

    // A name the printer does not know counts as no choice.
    store.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize, u"napkin"_s);
    // The unknown name falls through to the system's "letter", 612 by 792.
    EXPECT_EQ(PaperSize::forPdfWriter(store), QSize(612, 792));

    ASSERT_TRUE(writeFile(conf, "# nothing chosen\n"));
    // With only a comment in the file there is no system name either, so A4, 595 by 842, is used.
    EXPECT_EQ(PaperSize::forPdfWriter(store), QSize(595, 842));
}

} // namespace
