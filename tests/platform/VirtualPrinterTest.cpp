// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/VirtualPrinter.h"
#include "platform/PrintJob.h"
#include "platform/RuntimeError.h"
#include "platform/VirtualPrintJob.h"
#include "support/FakePrinters.h"
#include "support/TestFiles.h"
#include "support/TestImages.h"
#include "support/Wait.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Loops because stateChanged fires for every change of state, not only the last. It returns at
// once if the job had already finished.
QCoro::Task<> untilFinished(std::shared_ptr<PrintJob> job)
{
    while (!job->isFinished())
        co_await qCoro(job.get(), &PrintJob::stateChanged);
}

// Whether the task ends in a RuntimeError. A task that throws must be
// awaited, not waited for: the wait would never see it end.
QCoro::Task<bool> failsWithRuntimeError(QCoro::Task<std::shared_ptr<PrintJob>> task)
{
    // Awaiting the moved task rethrows whatever the task threw, so a RuntimeError lands in the
    // handler. Any other exception passes on to the caller.
    try {
        co_await std::move(task);
    } catch (const RuntimeError &) {
        co_return true;
    }
    co_return false;
}

class VirtualPrinterTest : public ::testing::Test
{
protected:
    // A stand-in for the printer program: it notes its arguments, its
    // process id and the spooled job, then says `complaint` and ends with
    // `status`.
    QString standIn(int status, const QString &complaint = {}, int seconds = 0)
    {
        const QString path = folder.filePath(u"printer.sh"_s);
        // The script writes its process id, its argument count, the file its input comes from and
        // a copy of that input into the folder. It then sleeps `seconds`, writes two lines to
        // standard error with `complaint` last, and exits with `status`. The arguments fill %1 to
        // %4 in order, and every occurrence of %1 is replaced.
        const QString body = u"#!/bin/sh\n"
                             "echo $$ > '%1/pid'\n"
                             "echo $# > '%1/arguments'\n"
                             "readlink /proc/$$/fd/0 > '%1/spool'\n"
                             "cat > '%1/spooled'\n"
                             "sleep %2\n"
                             "printf 'a first line\\n%3\\n' >&2\n"
                             "exit %4\n"_s.arg(folder.path())
                                 .arg(seconds)
                                 .arg(complaint)
                                 .arg(status);
        EXPECT_TRUE(writeFile(path, body.toUtf8(), true));
        return path;
    }

    std::shared_ptr<PrintJob> printWholePage(VirtualPrinter &printer, const QByteArray &picture)
    {
        // Pixel mode makes scaleWidth and scaleHeight the page size in pixels, so the picture
        // covers the whole page before endDoc hands it to the program.
        printer.setScaleMode(Printer::ScaleMode::Pixels);
        printer.paintPicture(picture, "jpeg",
                             QRectF(0, 0, printer.scaleWidth(), printer.scaleHeight()));
        return finish(printer.endDoc());
    }

    QTemporaryDir folder;
    QByteArray picture = TestImages::jpeg({40, 20});
};

TEST(PrinterScale, pixelsAt300DotsPerInchOrTwips)
{
    VirtualPrinter a4(u"unused"_s);
    a4.setScaleMode(Printer::ScaleMode::Pixels);
    // The default page is 595 by 842 points. 595 / 72 × 300 ≈ 2479.2 and 842 / 72 × 300 ≈ 3508.3,
    // both giving the whole pixels checked here.
    EXPECT_EQ(a4.scaleWidth(), 2479);
    EXPECT_EQ(a4.scaleHeight(), 3508);
    // The paper is the job's, which the run's preferences give.
    VirtualPrinter letter(u"unused"_s);
    PrintJobDescription job;
    job.paperName = u"letter"_s;
    job.paperPoints = {612, 792};
    letter.setJob(job);
    letter.setScaleMode(Printer::ScaleMode::Pixels);
    // Letter, 612 by 792 points, is 8.5 by 11 inches, so 2550 by 3300 pixels.
    EXPECT_EQ(letter.scaleWidth(), 2550);
    EXPECT_EQ(letter.scaleHeight(), 3300);
    letter.setScaleMode(Printer::ScaleMode::Twips);
    // A twip is 1/1440 inch, so at 300 dots per inch one pixel is 1440 / 300 = 4.8 twips.
    EXPECT_DOUBLE_EQ(letter.scaleWidth(), 2550 * 4.8);
    // A mode value other than Pixels or Twips is rejected with RuntimeError.
    EXPECT_THROW(letter.setScaleMode(static_cast<Printer::ScaleMode>(2)), RuntimeError);
}

TEST(PrinterScale, aRectangleInTwipsReachesTheDeviceInPixels)
{
    FakePrinterDevice device(u"Any"_s, {2480, 3508}, 300);
    device.setScaleMode(Printer::ScaleMode::Twips);
    device.paintPicture("bytes", "jpeg", QRectF(1440, 720, 2880, 1440));
    ASSERT_EQ(device.painted.size(), 1u);
    // 1440 twips is one inch, which is 300 pixels at 300 dots per inch. Likewise 720 becomes 150
    // and 2880 becomes 600.
    EXPECT_EQ(device.painted[0].target, QRectF(300, 150, 600, 300));
}

TEST_F(VirtualPrinterTest, theJobGoesToTheProgramOnItsInputWithTheWholePageInPoints)
{
    VirtualPrinter printer(standIn(0));
    PrintJobDescription facts;
    facts.title = u"Chart: one"_s;
    facts.kind = PrintJobDescription::Kind::Jpeg;
    printer.setJob(facts);
    auto job = printWholePage(printer, picture);
    finish(untilFinished(job));
    EXPECT_EQ(job->state(), PrintJob::State::Done);

    // The program gets no arguments; everything reaches it on its standard input.
    EXPECT_EQ(readFile(folder.filePath(u"arguments"_s)), "0\n");
    QString error;
    const auto sent = PrintJobDescription::parse(readFile(folder.filePath(u"spooled"_s)), &error);
    ASSERT_TRUE(sent) << error.toStdString();
    // The job's rectangle is the default page in points, not the pixel size the picture was
    // painted at.
    EXPECT_EQ(sent->rect, QRectF(0, 0, 595, 842));
    EXPECT_EQ(sent->title, facts.title);
    EXPECT_EQ(sent->page, picture);

    // The job travels in a file without a name, which goes with the job
    // however the program ends: no spool file is ever left.
    EXPECT_TRUE(readFile(folder.filePath(u"spool"_s)).startsWith("/memfd:"));
}

TEST_F(VirtualPrinterTest, theProgramRunsInAGroupOfItsOwnBoundInMemoryAsGhostscriptIs)
{
    const QString program = folder.filePath(u"printer.sh"_s);
    // The script records `ulimit -v`, in kilobytes, and its own process id beside its process
    // group id.
    ASSERT_TRUE(writeFile(program,
                          u"#!/bin/sh\n"
                          "ulimit -v > '%1/memory'\n"
                          "echo $$ $(ps -o pgid= $$) > '%1/group'\n"_s.arg(folder.path())
                              .toUtf8(),
                          true));
    VirtualPrinter printer(program);
    auto job = printWholePage(printer, picture);
    finish(untilFinished(job));
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer's shadow memory leaves no room for a bound.
    const QByteArray bound = "unlimited";
#else
    // ulimit reports kilobytes, so the byte limit is divided by 1024.
    const QByteArray bound = QByteArray::number(VirtualPrintJob::MemoryLimit / 1024);
#endif
    EXPECT_EQ(readFile(folder.filePath(u"memory"_s)).trimmed(), bound);
    const QList<QByteArray> group = readFile(folder.filePath(u"group"_s)).simplified().split(' ');
    ASSERT_EQ(group.size(), 2);
    EXPECT_EQ(group[0], group[1]) << "the program leads a group of its own";
}

TEST_F(VirtualPrinterTest, aFailedJobCarriesTheProgramsLastLine)
{
    // The complaint comes after "a first line" on standard error, so the expected message shows
    // that only the final line is kept.
    VirtualPrinter printer(standIn(1, u"cannot write /out/x.pdf: No space left on device"_s));
    auto job = printWholePage(printer, picture);
    finish(untilFinished(job));
    EXPECT_EQ(job->state(), PrintJob::State::Failed);
    EXPECT_EQ(job->message(), u"cannot write /out/x.pdf: No space left on device"_s);
}

TEST_F(VirtualPrinterTest, aProgramThatCannotStartFailsTheJobSayingSo)
{
    // Names a file that was never written.
    VirtualPrinter printer(folder.filePath(u"no-such-program"_s));
    auto job = printWholePage(printer, picture);
    finish(untilFinished(job));
    EXPECT_EQ(job->state(), PrintJob::State::Failed);
    EXPECT_TRUE(job->message().startsWith(u"The printer program could not be started"_s))
        << job->message().toStdString();
}

TEST_F(VirtualPrinterTest, aPageHoldsOnePictureAndAnEmptyPageIsNoJob)
{
    VirtualPrinter printer(standIn(0));
    // endDoc on a page with no picture fails. failsWithRuntimeError awaits it so that the thrown
    // error is seen.
    EXPECT_TRUE(finish(failsWithRuntimeError(printer.endDoc())));
    printer.paintPicture(picture, "jpeg", QRectF(0, 0, 10, 10));
    // A second picture on the same page throws at once, not at endDoc.
    EXPECT_THROW(printer.paintPicture(picture, "jpeg", QRectF(0, 0, 10, 10)), RuntimeError);
}

TEST_F(VirtualPrinterTest, aJobLeftBehindStopsItsProgram)
{
    // Sleeping 60 seconds keeps the program running well past the checks below.
    VirtualPrinter printer(standIn(0, {}, 60));
    auto job = printWholePage(printer, picture);
    // The job is still printing because the program has not yet exited.
    ASSERT_EQ(job->state(), PrintJob::State::Printing);
    // The script notes its process id first thing; give it the moment it needs.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !readFile(folder.filePath(u"pid"_s)).trimmed().isEmpty(); }, 10000));
    const int pid = readFile(folder.filePath(u"pid"_s)).trimmed().toInt();
    ASSERT_GT(pid, 0);
    // Killed at once, reaped when the event loop hears of it.
    job.reset();
    // kill(pid, 0) still succeeds for a process that has exited but not been reaped, so this wait
    // ends only once the process is fully gone.
    EXPECT_TRUE(QTest::qWaitFor([pid] { return ::kill(pid, 0) != 0; }, 10000));
}

} // namespace
