// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/ConversionPipeline.h"
#include "convert/ConversionRun.h"
#include "inputs/InputList.h"
#include "platform/keystore/IniRegistryStore.h"
#include "platform/keystore/PaperSize.h"
#include "platform/keystore/PrinterPreferences.h"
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
// program, from a copy of the built program folder, staged in a folder of
// this test's own.
TEST(EndToEnd, everyEntryBecomesOnePdfPageOfThePapersSize)
{
    TestAppFolder app;
    QTemporaryDir work;
    ASSERT_TRUE(app.isValid() && work.isValid());
    for (const QString &file : QStringList{u"quillmark-pdf-writer"_s} + ShippedScript)
        ASSERT_NO_FATAL_FAILURE(app.addShipped(file));
    ASSERT_TRUE(QDir(work.path()).mkpath(u"out"_s));
    const QByteArray portrait = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 300\n"
                                "1 0 0 setrgbcolor 0 0 200 300 rectfill showpage\n";
    const QByteArray landscape = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: -50 -20 350 180\n"
                                 "0 0 1 setrgbcolor -50 -20 400 200 rectfill showpage\n";
    ASSERT_TRUE(writeFile(work.filePath(u"tall.eps"_s), portrait));
    ASSERT_TRUE(writeFile(work.filePath(u"wide.figure.eps"_s), landscape));

    FakeDialogs dialogs;
    FakeCommandWindow window;
    // Typed without its closing "/": the PDFs still go into the folder.
    window.folderText = work.filePath(u"out"_s);
    SystemShell shell;
    IniRegistryStore registry;
    SystemPrinterCollection printers(app.path(), registry);
    Platform platform;
    platform.applicationFolder = app.path();
    platform.dialogs = &dialogs;
    platform.shell = &shell;
    platform.registry = &registry;
    platform.printers = &printers;
    ConversionPipeline pipeline(platform, {work.filePath(u"stage"_s), {}},
                                PrinterPreferences::read(registry));
    pipeline.attachWindow(window);
    InputList list;
    list.addMany({work.filePath(u"tall.eps"_s), work.filePath(u"wide.figure.eps"_s)});
    ConversionRun run(
        {list, window, dialogs, *pipeline.stages().rasteriser, *pipeline.stages().printer});
    finish(run.startConverting());

    EXPECT_EQ(dialogs.messages(), QStringList{u"Done."_s});
    const QSizeF paper(PaperSize::forPdfWriter(registry));
    for (const QString &name : {u"tall.pdf"_s, u"wide.figure.pdf"_s}) {
        const PdfFacts pdf = PdfFacts::read(work.filePath(u"out/"_s + name));
        ASSERT_TRUE(pdf.readable) << name.toStdString() << ": " << pdf.error.toStdString();
        EXPECT_EQ(pdf.pages, 1);
        EXPECT_NEAR(pdf.mediaBox.width(), paper.width(), 1);
        EXPECT_NEAR(pdf.mediaBox.height(), paper.height(), 1);
        EXPECT_EQ(pdf.filter, QByteArray("/DCTDecode"));
    }
    EXPECT_EQ(QDir(work.filePath(u"out"_s)).entryList(QDir::Files).size(), 2);
    // Nothing is left staged once the run is over.
    EXPECT_FALSE(QFileInfo::exists(work.filePath(u"stage/current.eps"_s)));
    EXPECT_FALSE(QFileInfo::exists(work.filePath(u"stage/current.jpg"_s)));
}

} // namespace
