// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/ConversionRun.h"
#include "convert/PrivatePipeline.h"
#include "inputs/InputList.h"
#include "keystore/IniRegistryStore.h"
#include "keystore/PaperSize.h"
#include "keystore/PdfWriterKey.h"
#include "keystore/PrinterPreferences.h"
#include "platform/Platform.h"
#include "platform/SystemPrinterCollection.h"
#include "platform/SystemShell.h"
#include "support/FakeCommandWindow.h"
#include "support/FakeDialogs.h"
#include "support/PdfFacts.h"
#include "support/TestAppFolder.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// EPS files made here go through the real script and the real printer
// program, from a copy of the built program folder, in runs made as the
// window makes them: a private run of their own each, made at the start.
class EndToEnd : public ::testing::Test
{
protected:
    // Copies the printer program and the shipped script files into a fresh program folder and
    // writes two EPS files into a temporary work folder. It then wires the platform to the real
    // shell and printers and to an INI-backed registry, so each run converts through real
    // processes.
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid() && work.isValid());
        // The run looks for the printer program and the script in the application folder, so each
        // is copied there before any test starts.
        for (const QString &file : QStringList{u"quillmark-pdf-writer"_s} + ShippedScript)
            ASSERT_NO_FATAL_FAILURE(app.addShipped(file));
        // The output folder must exist before the run writes into it.
        ASSERT_TRUE(QDir(work.path()).mkpath(u"out"_s));
        ASSERT_TRUE(writeFile(work.filePath(u"tall.eps"_s), portrait));
        ASSERT_TRUE(writeFile(work.filePath(u"wide.figure.eps"_s), landscape));
        // Typed without its closing "/": the PDFs still go into the folder.
        window.folderText = work.filePath(u"out"_s);
        platform.applicationFolder = app.path();
        platform.dialogs = &dialogs;
        platform.shell = &shell;
        platform.registry = &registry;
        platform.printers = &printers;
    }

    // Each call makes a new pipeline and reads the printer preferences from the registry at that
    // moment. This is why a registry change during a run reaches only a pipeline made later.
    ConversionRun::Parts parts()
    {
        return {list, window, dialogs, [this] {
                    return std::make_unique<PrivatePipeline>(platform,
                                                             PrinterPreferences::read(registry));
                }};
    }

    // A 200 by 300 portrait figure in red and a 400 by 200 landscape one in blue, whose box starts
    // left of and below the origin.
    const QByteArray portrait = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 300\n"
                                "1 0 0 setrgbcolor 0 0 200 300 rectfill showpage\n";
    const QByteArray landscape = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: -50 -20 350 180\n"
                                 "0 0 1 setrgbcolor -50 -20 400 200 rectfill showpage\n";
    TestAppFolder app;
    QTemporaryDir work;
    FakeDialogs dialogs;
    FakeCommandWindow window;
    SystemShell shell;
    IniRegistryStore registry;
    // The printer collection is built over the copied program folder, where the shipped printer
    // program lies.
    SystemPrinterCollection printers{app.path()};
    Platform platform;
    InputList list;
};

// With default preferences, each EPS becomes a one-page PDF at the paper size of the printer's
// settings, its page a JPEG image (/DCTDecode). The output folder holds exactly those two files.
TEST_F(EndToEnd, everyEntryBecomesOnePdfPageOfThePapersSize)
{
    list.addMany({work.filePath(u"tall.eps"_s), work.filePath(u"wide.figure.eps"_s)});
    ConversionRun run(parts());
    finish(run.startConverting());

    EXPECT_EQ(dialogs.messages(),
              QStringList{u"Done.\rThe PDFs are in %1."_s.arg(work.filePath(u"out"_s))});
    // The paper size comes from the same registry the pipeline reads, so the check follows
    // whatever default those settings give.
    const QSizeF paper(PaperSize::forPdfWriter(registry));
    // wide.figure.eps keeps its inner dot in wide.figure.pdf.
    for (const QString &name : {u"tall.pdf"_s, u"wide.figure.pdf"_s}) {
        const PdfFacts pdf = PdfFacts::read(work.filePath(u"out/"_s + name));
        ASSERT_TRUE(pdf.readable) << name.toStdString() << ": " << pdf.error.toStdString();
        EXPECT_EQ(pdf.pages, 1);
        EXPECT_NEAR(pdf.mediaBox.width(), paper.width(), 1);
        EXPECT_NEAR(pdf.mediaBox.height(), paper.height(), 1);
        EXPECT_EQ(pdf.filter, QByteArray("/DCTDecode"));
    }
    EXPECT_EQ(QDir(work.filePath(u"out"_s)).entryList(QDir::Files).size(), 2);
}

// The printer preferences are read when a run starts: changed between two
// entries or while one converts, they change nothing of that run's pages.
TEST_F(EndToEnd, preferencesChangedDuringARunAreForTheNextRun)
{
    // The run begins with A4 paper and default options written to the registry. The change writes
    // figure pages, vector pages and letter paper.
    PrinterPreferences before;
    before.paperName = u"a4"_s;
    ASSERT_EQ(registry.createKey(PdfWriterKey::KeyPath), QString());
    ASSERT_EQ(registry.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize, u"a4"_s),
              QString());
    ASSERT_EQ(before.options.write(registry), QString());
    PdfWriterOptions after;
    after.page = PdfWriterOptions::Page::Figure;
    after.vectorPages = true;
    const auto change = [this, &after] {
        after.write(registry);
        registry.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize, u"letter"_s);
    };

    // Three copies of one figure give three entries, so a change can fall both between entries and
    // at an entry's start.
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(
            QFile::copy(work.filePath(u"tall.eps"_s), work.filePath(u"tall%1.eps"_s.arg(k))));
    list.addMany({work.filePath(u"tall1.eps"_s), work.filePath(u"tall2.eps"_s),
                  work.filePath(u"tall3.eps"_s)});
    ConversionRun run(parts());
    // Between the first two entries, and as the third starts converting.
    QObject::connect(&run, &ConversionRun::entryFinished, &run, [&](const EntryResult &result) {
        // Positions count from 1. The change after entry 1 finishes falls between the first two
        // entries, and the one as entry 3 starts falls just before it converts.
        if (result.position == 1)
            change();
    });
    QObject::connect(&run, &ConversionRun::entryStarted, &run,
                     [&](EntryId, int position, int, const QString &) {
                         if (position == 3)
                             change();
                     });
    finish(run.startConverting());
    EXPECT_EQ(dialogs.messages(),
              QStringList{u"Done.\rThe PDFs are in %1."_s.arg(work.filePath(u"out"_s))});
    // All three pages keep the run's starting settings: A4 in points, 595 by 842, with a JPEG
    // image.
    for (int k = 1; k <= 3; ++k) {
        const PdfFacts pdf = PdfFacts::read(work.filePath(u"out/tall%1.pdf"_s.arg(k)));
        ASSERT_TRUE(pdf.readable) << k << ": " << pdf.error.toStdString();
        EXPECT_NEAR(pdf.mediaBox.width(), 595, 1) << k;
        EXPECT_NEAR(pdf.mediaBox.height(), 842, 1) << k;
        EXPECT_EQ(pdf.filter, QByteArray("/DCTDecode")) << k;
    }

    // A run made now reads the changed preferences. Pages take the figure's own 200 by 300 box and
    // are drawn as vectors, so there is no image filter.
    list.clear();
    list.add(work.filePath(u"tall1.eps"_s));
    ConversionRun next(parts());
    finish(next.startConverting());
    const PdfFacts pdf = PdfFacts::read(work.filePath(u"out/tall1.pdf"_s));
    ASSERT_TRUE(pdf.readable) << pdf.error.toStdString();
    // The vector page is the figure's box itself, so the tolerance is far tighter than for a paper
    // size.
    EXPECT_NEAR(pdf.mediaBox.width(), 200, 0.01);
    EXPECT_NEAR(pdf.mediaBox.height(), 300, 0.01);
    EXPECT_TRUE(pdf.filter.isEmpty()) << pdf.filter.toStdString();
}

} // namespace
