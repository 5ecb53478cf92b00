// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/ConversionRun.h"
#include "convert/PdfPrinterStage.h"
#include "core/ErrorTrap.h"
#include "inputs/InputList.h"
#include "keystore/IniRegistryStore.h"
#include "keystore/PdfWriterKey.h"
#include "platform/Printer.h"
#include "platform/SystemPrinterCollection.h"
#include "support/FakeCommandWindow.h"
#include "support/FakeDialogs.h"
#include "support/FakeStages.h"
#include "support/PdfFacts.h"
#include "support/ShortLimits.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the rasterising script: leaves the entry's image, if it has
// one, as current.jpg.
QCoro::Task<bool> dropImage(QString path, QByteArray jpeg)
{
    // images.value gives an empty array for an input that has no entry in the map, so no file is
    // left, and the stage then sees no image for that entry. The coroutine still reports success
    // either way.
    if (!jpeg.isEmpty())
        TestImages::write(path, jpeg);
    co_return true;
}

// The printer stage with the real printer program from the build, fed by a
// rasteriser that drops ready-made JPEGs.
class PdfConversionTest : public ::testing::Test
{
protected:
    // The folder text ends in "/" because output paths are that text with the PDF name appended.
    // The key starts out on letter paper, the same as the run's own preferences below.
    PdfConversionTest()
    {
        QDir().mkpath(staging);
        QDir().mkpath(outFolder);
        stage.setJobTimeout(ShortLimits::printJob);
        window.folderText = outFolder + u'/';
        store.createKey(PdfWriterKey::KeyPath);
        store.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize, u"letter"_s);
        rasteriser.pagePath = staging + u"/current.jpg"_s;
        // The rasteriser looks up the JPEG for each input in `images`. An input left out of the
        // map, such as /eps/none.eps, gets no image.
        rasteriser.behaviour = [this](QString input, ErrorTrap &) {
            return dropImage(rasteriser.pagePath, images.value(input));
        };
    }

    void SetUp() override
    {
        // The check is in SetUp rather than the constructor because ASSERT_* can only be used in a
        // function that returns void.
        ASSERT_TRUE(QFileInfo(stageDir + u"/quillmark-pdf-writer"_s).isExecutable())
            << "no printer program in " << stageDir.toStdString();
    }

    // Members are initialised in declaration order. staging and outFolder need folder, printers
    // needs stageDir, stage needs store and printers, and run needs all of the objects before it,
    // so these declarations must not be reordered.
    QTemporaryDir folder;
    QString staging = folder.filePath(u"ps"_s);
    QString outFolder = folder.filePath(u"out"_s);
    QString stageDir = builtStageDir();
    QHash<QString, QByteArray> images;

    // The store the printer program reads too: both follow XDG_CONFIG_HOME.
    IniRegistryStore store;
    SystemPrinterCollection printers{stageDir};
    // The run's preferences, as it read them when it started: letter paper.
    PdfPrinterStage stage{{store, printers, [] {
                               // The lambda is invoked at once. 612 by 792 points is 8.5 by 11
                               // inches at 72 points per inch.
                               PrinterPreferences letter;
                               letter.paperName = u"letter"_s;
                               letter.paperPoints = {612, 792};
                               return letter;
                           }()}};
    InputList list;
    FakeCommandWindow window;
    FakeDialogs dialogs;
    FakeRasteriser rasteriser;
    // Each run passes every entry through the rasteriser and then the printer stage, in that
    // order.
    ConversionRun run{{list, window, dialogs, sameStagesEveryRun({&rasteriser, &stage})}};
};

TEST_F(PdfConversionTest, everyEntryBecomesAOnePagePdfOnThePrintersPaper)
{
    const QByteArray landscape = TestImages::jpeg({300, 150}, Qt::blue);
    const QByteArray grey = TestImages::jpeg({150, 300}, Qt::gray, true);
    images.insert(u"/eps/chart.eps"_s, landscape);
    images.insert(u"/eps/grey.eps"_s, grey);
    list.addMany({u"/eps/chart.eps"_s, u"/eps/grey.eps"_s, u"/eps/none.eps"_s});
    // This stale file must be overwritten: the byte comparison below fails if the old contents
    // remain.
    ASSERT_TRUE(TestImages::write(outFolder + u"/chart.pdf"_s, "an earlier run's PDF"));

    finish(run.startConverting());

    // The summary separates its lines with "\r". The one entry without an image is the only
    // failure.
    EXPECT_EQ(dialogs.messages(),
              QStringList{u"Converted 2 of 3 files.\r\rThese files got no PDF:\r"
                          "/eps/none.eps - The rasterising script made no image."_s});
    const struct
    {
        QString name;
        QByteArray jpeg;
        QByteArray colourSpace;
    } made[] = {
        {u"chart.pdf"_s, landscape, "/DeviceRGB"},
        {u"grey.pdf"_s, grey, "/DeviceGray"},
    };
    for (const auto &row : made) {
        const PdfFacts pdf = PdfFacts::read(outFolder + u'/' + row.name);
        ASSERT_TRUE(pdf.readable) << row.name.toStdString() << ": " << pdf.error.toStdString();
        EXPECT_EQ(pdf.pages, 1);
        EXPECT_EQ(pdf.mediaBox, QSizeF(612, 792));
        // This matrix stretches the image over the full 612 by 792 page, even though the image is
        // 300 by 150 and its aspect ratio differs from the page's.
        EXPECT_EQ(pdf.imageMatrix, (QList<double>{612, 0, 0, 792, 0, 0}));
        EXPECT_EQ(pdf.colourSpace, row.colourSpace);
        // The JPEG is embedded byte for byte, not re-encoded.
        EXPECT_PRED_FORMAT2(sameBytes, pdf.rawData, row.jpeg);
    }
    // Hidden is included so that leftover dot files would also show up. none.pdf must not exist.
    EXPECT_EQ(QDir(outFolder).entryList(QDir::Files | QDir::Hidden),
              (QStringList{u"chart.pdf"_s, u"grey.pdf"_s}));
    // The staging image is removed once the entry has been handled.
    EXPECT_FALSE(QFile::exists(staging + u"/current.jpg"_s));
    // The handshake for the last entry recorded its path even though that entry produced no PDF.
    EXPECT_EQ(store.readValue(PdfWriterKey::KeyPath, PdfWriterKey::OutputFile),
              outFolder + u"/none.pdf"_s);
    ASSERT_NE(printers.current(), nullptr);
    EXPECT_EQ(printers.current()->deviceName(), u"Quillmark PDF Writer"_s);
}

TEST_F(PdfConversionTest, preferencesChangedDuringARunLeaveItsPagesAsTheRunStarted)
{
    images.insert(u"/eps/a.eps"_s, TestImages::jpeg({300, 150}));
    images.insert(u"/eps/b.eps"_s, TestImages::jpeg({300, 150}));
    list.addMany({u"/eps/a.eps"_s, u"/eps/b.eps"_s});
    // Between the two jobs someone picks A4, a figure page and 72 dpi.
    rasteriser.behaviour = [this](QString input, ErrorTrap &) {
        if (input == u"/eps/b.eps"_s) {
            store.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize, u"a4"_s);
            store.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::Page, u"figure"_s);
            store.writeValue(PdfWriterKey::KeyPath, PdfWriterKey::Resolution, u"72"_s);
        }
        return dropImage(rasteriser.pagePath, images.value(input));
    };

    finish(run.startConverting());

    for (const QString &name : {u"a.pdf"_s, u"b.pdf"_s}) {
        const PdfFacts pdf = PdfFacts::read(outFolder + u'/' + name);
        ASSERT_TRUE(pdf.readable) << name.toStdString() << ": " << pdf.error.toStdString();
        // Both pages keep letter paper and the full-page stretch, even though A4, a figure page
        // and 72 dpi were stored before the second job.
        EXPECT_EQ(pdf.mediaBox, QSizeF(612, 792)) << name.toStdString();
        EXPECT_EQ(pdf.imageMatrix, (QList<double>{612, 0, 0, 792, 0, 0})) << name.toStdString();
    }
}

TEST_F(PdfConversionTest, aJobThePrinterCannotWriteIsReportedAndTheRunGoesOn)
{
    // Folders where the PDFs would go: the output folder is fine, each file is not.
    ASSERT_TRUE(QDir(outFolder).mkpath(u"a.pdf"_s));
    // A directory at each PDF's path makes the printer program fail to write that file.
    ASSERT_TRUE(QDir(outFolder).mkpath(u"b.pdf"_s));
    images.insert(u"/eps/a.eps"_s, TestImages::jpeg({30, 20}));
    images.insert(u"/eps/b.eps"_s, TestImages::jpeg({30, 20}));
    list.addMany({u"/eps/a.eps"_s, u"/eps/b.eps"_s});

    finish(run.startConverting());

    QStringList messages = dialogs.messages();
    // There is one message for each failed job and then the summary.
    ASSERT_EQ(messages.size(), 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(messages[i].startsWith(u"quillmark-pdf-writer: cannot write "_s))
            << messages[i].toStdString();
        // The job fails while the printer is working on it, so the report carries step 192.
        EXPECT_TRUE(messages[i].contains(u"at line 192"_s));
    }
    EXPECT_TRUE(messages[2].startsWith(u"Converted 0 of 2 files.\r\rThese files got no PDF:\r"
                                       "/eps/a.eps - quillmark-pdf-writer: cannot write "_s))
        << messages[2].toStdString();

    // A missing output folder is told once, before any job, and not made.
    dialogs.shown.clear();
    window.folderText = folder.filePath(u"missing/"_s);
    // This second run on the same objects checks the folder before any entry is processed.
    finish(run.startConverting());
    messages = dialogs.messages();
    EXPECT_EQ(messages,
              QStringList{u"The output folder %1 does not exist."_s.arg(window.folderText)});
    // The folder check only reports the missing folder; it never creates it.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"missing"_s)));
}

} // namespace
