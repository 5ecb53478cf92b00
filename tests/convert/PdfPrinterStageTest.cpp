// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/PdfPrinterStage.h"
#include "convert/ConversionRun.h"
#include "core/ErrorTrap.h"
#include "keystore/IniRegistryStore.h"
#include "keystore/PdfWriterKey.h"
#include "support/FakeDialogs.h"
#include "support/FakePrinters.h"
#include "support/ShortLimits.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using Outcome = PrinterStage::Outcome;

namespace {

// The fake collection lists "Office Laser" at index 0 and the writer at index 1. Every test below
// passes the entry's path through handshake before print, in the same order the run uses.
class PdfPrinterStageTest : public ::testing::Test
{
protected:
    PdfPrinterStageTest()
    {
        // The staging folder must exist so that placeImage can write current.jpg.
        QDir().mkpath(staging);
        stage.setJobTimeout(ShortLimits::printJob);
        // The writer finishes every job by putting a file at the output path.
        writer().onJob = [this](PrintJob &job) {
            TestImages::write(output, "%PDF-new");
            job.advance(PrintJob::State::Done);
        };
    }

    // Index 1 matches the second name given to printers below.
    FakePrinterDevice &writer() { return printers.device(1); }

    std::optional<QString> recorded(const QString &name) const
    {
        // A separate store is opened on the same root, so the test sees what is on disk rather
        // than what `store` holds.
        return IniRegistryStore(registryRoot).readValue(PdfWriterKey::KeyPath, name);
    }

    QByteArray placeImage(QSize size = {400, 200})
    {
        const QByteArray jpeg = TestImages::jpeg(size);
        EXPECT_TRUE(TestImages::write(image, jpeg));
        return jpeg;
    }

    // The page the rasteriser hands over: the image the test placed.
    RenderedPage page() const
    {
        RenderedPage page;
        page.path = image;
        // A current.pam, when present, takes precedence over the JPEG and is described as a CMYK
        // PAM page.
        if (const QString pam = staging + u"/current.pam"_s; QFile::exists(pam)) {
            page.path = pam;
            page.kind = RenderedPage::Kind::Pam;
            page.colour = RenderedPage::Colour::Cmyk;
        }
        return page;
    }

    Outcome printEntry(const QString &path)
    {
        // The handshake must come first; the test at the end of this file shows a print that fails
        // when its handshake could not be recorded.
        finish(stage.handshake(path, trap));
        return finish(stage.print(path, page(), trap));
    }

    QTemporaryDir folder;
    QString staging = folder.filePath(u"ps"_s);
    QString image = staging + u"/current.jpg"_s;
    QString output = folder.filePath(u"chart.pdf"_s);
    QString registryRoot = folder.filePath(u"registry"_s);
    IniRegistryStore store{registryRoot};
    FakePrinterCollection printers{{u"Office Laser"_s, u"Quillmark PDF Writer"_s}};
    FakeDialogs dialogs;
    // `reports` refers to the trap's own list, so it always reflects the failures recorded so far.
    ErrorTrap trap{dialogs, ConversionRun::ErrorLocation.toString()};
    const std::vector<ErrorTrap::Failure> &reports = trap.failures();
    // This stage is built without preferences for the run, unlike figureRun below.
    PdfPrinterStage stage{{store, printers}};
};

TEST_F(PdfPrinterStageTest, theHandshakeRecordsThePathWholeAndNoPrompt)
{
    // The non-ASCII path must be stored unchanged, not shortened or re-encoded.
    for (const QString &path : {u"/out/chart.pdf"_s, u"/out/Übersicht – 図表.pdf"_s}) {
        finish(stage.handshake(path, trap));
        EXPECT_EQ(recorded(PdfWriterKey::OutputFile), path);
        EXPECT_EQ(recorded(PdfWriterKey::BypassSaveAs), u"1"_s);
    }
    finish(stage.handshake(u"/out/chart.pdf"_s, trap));
    const QString ini = store.fileOf(PdfWriterKey::KeyPath);
    ASSERT_TRUE(QFileInfo(ini).isReadable()) << ini.toStdString();
    const QList<QByteArray> lines = readFile(ini).split('\n');
    // The raw ini lines show both values written unquoted.
    EXPECT_TRUE(lines.contains("OutputFile=/out/chart.pdf"));
    EXPECT_TRUE(lines.contains("BypassSaveAs=1"));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PdfPrinterStageTest, anEntryWithoutImageKeepsTheHandshakeAndPrintsNothing)
{
    EXPECT_EQ(printEntry(u"/out/chart.pdf"_s), Outcome::NoImage);
    EXPECT_EQ(recorded(PdfWriterKey::OutputFile), u"/out/chart.pdf"_s);
    EXPECT_EQ(recorded(PdfWriterKey::BypassSaveAs), u"1"_s);
    // With no image present, the printer list is never read.
    EXPECT_EQ(printers.listings, 0);
    EXPECT_TRUE(writer().painted.empty());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PdfPrinterStageTest, theImageIsStretchedOverTheWholePageAsItsBytesStand)
{
    const QByteArray landscape = placeImage({400, 200}); // on a portrait page
    EXPECT_EQ(printEntry(output), Outcome::Printed);

    ASSERT_EQ(writer().painted.size(), 1u);
    // In Pixels scale mode the target is the writer's whole page, 2480 by 3508. The 400 by 200
    // image is stretched over it without keeping its aspect ratio.
    EXPECT_EQ(writer().painted[0].target, QRectF(0, 0, 2480, 3508));
    EXPECT_EQ(writer().painted[0].encoded, landscape);
    EXPECT_EQ(writer().painted[0].format, QByteArray("jpeg"));
    EXPECT_EQ(writer().scaleMode(), Printer::ScaleMode::Pixels);
    EXPECT_EQ(writer().jobs.size(), 1u);
    EXPECT_TRUE(printers.device(0).painted.empty());
    // The rasterised image is deleted once it has been printed.
    EXPECT_FALSE(QFile::exists(image));
    EXPECT_TRUE(reports.empty());
    // The stage keeps the picture bytes it printed.
    EXPECT_PRED_FORMAT2(sameBytes, stage.picture().pictureBytes(), landscape);
}

TEST_F(PdfPrinterStageTest, theJobCarriesThePagesFactsOnTheRunsPreferences)
{
    PrinterPreferences run;
    run.paperName = u"letter"_s;
    run.paperPoints = {612, 792};
    run.options.page = PdfWriterOptions::Page::Figure;
    run.options.resolution = 150;
    // The preferences are fixed when the stage is constructed. The a5 written to the key
    // afterwards must not reach the job.
    PdfPrinterStage figureRun{{store, printers, run}};
    // What the key says now is not the run's business.
    store.createKey(PdfWriterKey::KeyPath);
    store.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize, u"a5"_s);
    placeImage();
    RenderedPage grey = page();
    grey.kind = RenderedPage::Kind::Png;
    grey.colour = RenderedPage::Colour::Grey;
    // The figure size, title and creator pass through to the job description unchanged, the
    // title's line break included.
    grey.figurePoints = QSizeF(144.5, 72);
    grey.title = u"Chart: one\ntwo"_s;
    grey.creator = u"plot"_s;

    finish(figureRun.handshake(output, trap));
    EXPECT_EQ(finish(figureRun.print(output, grey, trap)), Outcome::Printed);

    ASSERT_EQ(writer().described.size(), 1u);
    const PrintJobDescription &job = writer().described[0];
    EXPECT_EQ(job.paperName, run.paperName);
    EXPECT_EQ(job.paperPoints, run.paperPoints);
    EXPECT_EQ(job.options, run.options);
    EXPECT_EQ(job.figure, grey.figurePoints);
    EXPECT_EQ(job.title, grey.title);
    EXPECT_EQ(job.creator, grey.creator);
    EXPECT_EQ(job.kind, PrintJobDescription::Kind::Png);
    EXPECT_EQ(job.colour, PrintJobDescription::Colour::Grey);
}

TEST_F(PdfPrinterStageTest, anOutputFolderReplacedMidRunFailsTheEntriesThatRemain)
{
    const QString out = folder.filePath(u"out"_s);
    ASSERT_TRUE(QDir().mkpath(out));
    const QString elsewhere = folder.filePath(u"elsewhere"_s);
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    output = out + u"/a.pdf"_s;
    // An empty string means the folder was accepted. The stage notes the folder's identity, which
    // the test compares with its device and inode.
    ASSERT_EQ(stage.checkOutputFolder(out + u'/'), QString());
    placeImage();
    EXPECT_EQ(printEntry(output), Outcome::Printed);
    struct stat held = {};
    ASSERT_EQ(::stat(QFile::encodeName(out).constData(), &held), 0);
    ASSERT_EQ(writer().described.size(), 1u);
    EXPECT_EQ(writer().described[0].folder,
              (PrintJobDescription::Folder{quint64(held.st_dev), quint64(held.st_ino)}));

    // Renamed, a link to elsewhere in its place.
    ASSERT_TRUE(QDir().rename(out, out + u".old"_s));
    ASSERT_TRUE(QFile::link(elsewhere, out));
    placeImage();
    output = out + u"/b.pdf"_s;
    EXPECT_EQ(printEntry(output), Outcome::Failed);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].description,
              u"The output folder %1 was moved or replaced during the run."_s.arg(out));
    EXPECT_EQ(writer().described.size(), 1u) << "nothing more printed";
    // Nothing is written through the link.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST_F(PdfPrinterStageTest, aPrinterNamedOnlyAlikeIsNotChosen)
{
    // These names differ only in letter case or by a trailing space; only an exact name match is
    // accepted.
    FakePrinterCollection alike{
        {u"quillmark pdf writer"_s, u"QUILLMARK PDF WRITER"_s, u"Quillmark PDF Writer "_s}};
    PdfPrinterStage lookalike{{store, alike}};
    lookalike.setJobTimeout(ShortLimits::printJob);
    placeImage();
    finish(lookalike.handshake(output, trap));
    EXPECT_EQ(finish(lookalike.print(output, page(), trap)), Outcome::Failed);

    ASSERT_EQ(reports.size(), 1u);
    // The printer lookup fails at step 176.
    EXPECT_EQ(reports[0].step, 176);
    EXPECT_EQ(reports[0].description, u"The printer \"Quillmark PDF Writer\" is not installed."_s);
    EXPECT_TRUE(alike.madeCurrent.empty());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(alike.device(i).painted.empty());
    // The image is deleted even though printing failed.
    EXPECT_FALSE(QFile::exists(image));
}

TEST_F(PdfPrinterStageTest, everyPrintedEntrySelectsThePrinterAgain)
{
    for (int entry = 0; entry < 3; ++entry) {
        // Moving the selection to device 0 before each entry shows that the stage selects the
        // writer again every time.
        printers.makeCurrent(0); // something else took over meanwhile
        placeImage();
        EXPECT_EQ(printEntry(output), Outcome::Printed);
        EXPECT_EQ(printers.current(), &writer());
    }
    EXPECT_EQ(printers.listings, 3);
    // The pairs are the test's selection of 0 followed by the stage's selection of 1, once per
    // entry.
    EXPECT_EQ(printers.madeCurrent, (std::vector<int>{0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(writer().painted.size(), 3u);
    EXPECT_TRUE(printers.device(0).painted.empty());
}

TEST_F(PdfPrinterStageTest, aJpegCutShortIsReportedAndNotPrinted)
{
    const QByteArray whole = TestImages::jpeg({400, 200});
    // Only the first half of the JPEG is written, so the file ends partway through the image.
    ASSERT_TRUE(TestImages::write(image, whole.left(whole.size() / 2)));
    EXPECT_EQ(printEntry(output), Outcome::Failed);
    ASSERT_EQ(reports.size(), 1u);
    // Loading the image fails at step 178, before any job is created.
    EXPECT_EQ(reports[0].step, 178);
    EXPECT_TRUE(writer().jobs.empty());
}

TEST_F(PdfPrinterStageTest, aCmykPamPageIsPrintedWholeAndNotWhenCutShort)
{
    const QString pam = staging + u"/current.pam"_s;
    // The header gives 3 by 2 pixels with 4 channels, so the body is 24 bytes of 0x80.
    const QByteArray whole = "P7\nWIDTH 3\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n" +
                             QByteArray(3 * 2 * 4, '\x80');
    ASSERT_TRUE(TestImages::write(pam, whole));
    EXPECT_EQ(printEntry(output), Outcome::Printed);
    ASSERT_EQ(writer().painted.size(), 1u);
    // The PAM is handed to the writer as its exact bytes, header included.
    EXPECT_EQ(writer().painted[0].encoded, whole);
    EXPECT_EQ(writer().painted[0].format, QByteArray("pam"));

    // The file is one byte short of the size the header declares, so the page is refused.
    ASSERT_TRUE(TestImages::write(pam, whole.first(whole.size() - 1)));
    EXPECT_EQ(printEntry(u"/out/second.pdf"_s), Outcome::Failed);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].step, 178);
    EXPECT_EQ(writer().painted.size(), 1u);
}

TEST_F(PdfPrinterStageTest, anImageThatCannotBeLoadedIsReportedAndNotPrinted)
{
    placeImage();
    EXPECT_EQ(printEntry(output), Outcome::Printed);
    // The stage still holds the earlier picture, but it must not print that picture for this
    // unreadable file.
    ASSERT_TRUE(TestImages::write(image, "not a picture"));
    EXPECT_EQ(printEntry(u"/out/second.pdf"_s), Outcome::Failed);

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].step, 178);
    EXPECT_EQ(reports[0].description, u"Invalid picture"_s);
    // Nothing of the earlier entry is printed under this entry's name.
    EXPECT_EQ(writer().painted.size(), 1u);
    EXPECT_EQ(writer().jobs.size(), 1u);
    EXPECT_FALSE(QFile::exists(image));
}

TEST_F(PdfPrinterStageTest, aJobThatFailsIsReportedWithThePrintersMessage)
{
    // Refused as it is handed over, the job fails step 184; failing while
    // the printer works on it, step 192.
    for (const bool atOnce : {true, false}) {
        trap.clearFailures();
        // With atOnce the job fails during the handover; otherwise it fails 10 ms later, while it
        // is being waited on.
        writer().onJob = [atOnce](PrintJob &job) {
            const auto fail = [&job] {
                job.advance(PrintJob::State::Failed,
                            u"cannot write /out/chart.pdf: Permission denied"_s);
            };
            if (atOnce)
                fail();
            else
                QTimer::singleShot(10, &job, fail);
        };
        placeImage();
        EXPECT_EQ(printEntry(output), Outcome::Failed);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].step, atOnce ? 184 : 192);
        EXPECT_EQ(reports[0].description, u"cannot write /out/chart.pdf: Permission denied"_s);
        EXPECT_FALSE(QFile::exists(image));
    }
}

TEST_F(PdfPrinterStageTest, aJobThatNeverEndsIsGivenUpAfterTheBound)
{
    // With no handler, the job is never advanced and the wait can only end at the time bound.
    writer().onJob = nullptr;
    // 50 ms keeps the test short.
    stage.setJobTimeout(std::chrono::milliseconds(50));
    placeImage();
    EXPECT_EQ(printEntry(output), Outcome::Failed);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].step, 192);
    EXPECT_TRUE(reports[0].description.contains(u"did not finish"_s));
}

TEST_F(PdfPrinterStageTest, aJobThatEndsWithoutAFileIsReported)
{
    // The job reaches Done without writing anything, so the output file is missing when the job
    // ends.
    writer().onJob = [](PrintJob &job) { job.advance(PrintJob::State::Done); };
    placeImage();
    EXPECT_EQ(printEntry(output), Outcome::Failed);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].step, 192);
    EXPECT_TRUE(reports[0].description.contains(output));
}

TEST_F(PdfPrinterStageTest, anEarlierFileAtTheOutputPathDoesNotEndTheWait)
{
    // The old file is already at the output path and the job is never advanced, so the stage must
    // keep waiting even though the file exists.
    ASSERT_TRUE(TestImages::write(output, "%PDF-old"));
    writer().onJob = nullptr;
    placeImage();
    finish(stage.handshake(output, trap));
    // The print has started but is left unfinished while the test inspects its state.
    auto printing = stage.print(output, page(), trap);
    // Removing the image is the stage's last step before it waits for the job.
    EXPECT_EVENTUALLY(!QFile::exists(image));
    EXPECT_FALSE(printing.isReady());
    // The image is gone before the wait begins (step 190).
    EXPECT_FALSE(QFile::exists(image));

    ASSERT_EQ(writer().jobs.size(), 1u);
    // Once the job is marked Done, the existing file at the output path is enough for the print to
    // succeed.
    writer().jobs[0]->advance(PrintJob::State::Done);
    EXPECT_EQ(finish(std::move(printing)), Outcome::Printed);
    EXPECT_TRUE(reports.empty());
}

TEST_F(PdfPrinterStageTest, eventsRunBeforeTheImageIsDeleted)
{
    bool imageSeen = false;
    writer().onJob = [this, &imageSeen](PrintJob &job) {
        // A zero-delay timer runs on a later turn of the event loop. If it sees the image, the
        // stage let events run before it deleted the file.
        QTimer::singleShot(0, [this, &imageSeen] { imageSeen = QFile::exists(image); });
        TestImages::write(output, "%PDF-new");
        job.advance(PrintJob::State::Done);
    };
    placeImage();
    EXPECT_EQ(printEntry(output), Outcome::Printed);
    EXPECT_TRUE(imageSeen);
}

TEST_F(PdfPrinterStageTest, aHandshakeThatCannotBeWrittenIsReportedAndTheEntryNotPrinted)
{
    // An empty plain file is used as the parent of the registry root, so the handshake's key
    // cannot be created beneath it.
    QFile plain(folder.filePath(u"plain"_s));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    IniRegistryStore blocked(plain.fileName() + u"/registry"_s);
    PdfPrinterStage unrecorded{{blocked, printers}};
    unrecorded.setJobTimeout(ShortLimits::printJob);

    placeImage();
    finish(unrecorded.handshake(output, trap));
    EXPECT_EQ(finish(unrecorded.print(output, page(), trap)), Outcome::Failed);
    ASSERT_EQ(reports.size(), 1u);
    // The failed handshake is reported at step 128. The printer list is never read and nothing is
    // painted.
    EXPECT_EQ(reports[0].step, 128);
    EXPECT_EQ(printers.listings, 0);
    EXPECT_TRUE(writer().painted.empty());
    // The image is removed even though the entry was not printed.
    EXPECT_FALSE(QFile::exists(image));
}

} // namespace
