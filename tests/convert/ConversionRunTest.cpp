// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/ConversionRun.h"
#include "core/ErrorTrap.h"
#include "inputs/InputList.h"
#include "support/FakeCommandWindow.h"
#include "support/FakeDialogs.h"
#include "support/FakeStages.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Every run made here shares one list, one fake window, one fake dialog set and one rasteriser and
// printer. A test can change a fake before or during a run and read what each recorded once the
// run has ended. Nothing is reset between two runs of one test unless the test clears it.
class ConversionRunTest : public ::testing::Test
{
protected:
    std::unique_ptr<ConversionRun> makeRun()
    {
        // The two stages are handed over by address, rasteriser first and printer second. So the
        // fixture's own objects are the ones that record inputs, handshakes, prints and cancels.
        return std::make_unique<ConversionRun>(ConversionRun::Parts{
            list, window, dialogs, sameStagesEveryRun({&rasteriser, &printer})});
    }

    // The run takes its entries from this list when it starts; tests that change it during a run
    // check that the change waits for the next run.
    InputList list;
    FakeCommandWindow window;
    FakeDialogs dialogs;
    FakeRasteriser rasteriser;
    FakePrinter printer;
};

// An empty list ends the run before any entry work: one OkOnly box, and no progress value, pointer
// change or printer handshake is recorded.
TEST_F(ConversionRunTest, emptyListSaysNoFilesAddedAndTouchesNothing)
{
    auto run = makeRun();
    // The run's task is brought to its end here, so every box and record checked below is final.
    finish(run->startConverting());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, u"No files added."_s);
    EXPECT_EQ(dialogs.shown[0].title, u"Pressling"_s);
    EXPECT_EQ(dialogs.shown[0].style, Dialogs::BoxStyle::OkOnly);
    EXPECT_TRUE(window.progress.empty());
    EXPECT_TRUE(window.pointerHistory.empty());
    EXPECT_TRUE(printer.handshakes.isEmpty());
}

// Progress is the share of entries done, in percent, then zero once the run ends. One entry gives
// 100 then 0. The second run holds the first file plus three more, four entries, so it gives 25,
// 50, 75, 100, then 0.
TEST_F(ConversionRunTest, progressRisesPerEntryThenReturnsToZero)
{
    auto run = makeRun();
    list.add(u"/eps/one.eps"_s);
    finish(run->startConverting());
    EXPECT_EQ(window.progress, (std::vector<double>{100, 0}));

    // Only the second run's values are compared; the list is not cleared, which is why that run
    // holds four entries.
    window.progress.clear();
    list.addMany({u"/eps/two.eps"_s, u"/eps/three.eps"_s, u"/eps/four.eps"_s});
    finish(run->startConverting());
    EXPECT_EQ(window.progress, (std::vector<double>{25, 50, 75, 100, 0}));
}

// The output name is the output folder plus the input's name with its last extension turned into
// .pdf. So /eps/a.b.eps keeps its inner dot as /out/a.b.pdf, and the two chart.eps files from
// different folders both map to /out/chart.pdf.
TEST_F(ConversionRunTest, everyEntryGoesThroughBothStagesAndSameNamesAreTold)
{
    auto run = makeRun();
    list.addMany({u"/eps/chart.eps"_s, u"/other/chart.eps"_s, u"/eps/a.b.eps"_s});
    finish(run->startConverting());

    const QStringList outputs{u"/out/chart.pdf"_s, u"/out/chart.pdf"_s, u"/out/a.b.pdf"_s};
    // The printer is handed each output path before it prints, once per entry, even when a path
    // repeats.
    EXPECT_EQ(printer.handshakes, outputs);
    EXPECT_EQ(printer.printed, outputs);
    EXPECT_EQ(rasteriser.inputs,
              (QStringList{u"/eps/chart.eps"_s, u"/other/chart.eps"_s, u"/eps/a.b.eps"_s}));
    // Two PDFs of one name: the closing box says which, instead of "Done.".
    EXPECT_EQ(dialogs.messages(),
              QStringList{u"Converted 3 of 3 files.\r\reps/chart.eps and other/chart.eps both "
                          "made chart.pdf; the later one stands"_s});
    EXPECT_EQ(dialogs.shown.back().title, u"Pressling"_s);
    // The rasteriser hears once that the run ended, not once per entry.
    EXPECT_EQ(rasteriser.runsEnded, 1);
}

// With two entries the window pointer is set busy once per entry and reset once when the run ends,
// three changes in all.
TEST_F(ConversionRunTest, pointersAreBusyPerEntryAndResetAtTheEnd)
{
    auto run = makeRun();
    list.addMany({u"/eps/a.eps"_s, u"/eps/b.eps"_s});
    finish(run->startConverting());
    EXPECT_EQ(window.pointerHistory, (std::vector<int>{11, 11, 0}));
    // Step 196 resets the screen-wide pointer after every entry.
    EXPECT_EQ(window.screenPointerHistory, (std::vector<int>{0, 0}));
}

// /eps/README has no dot, so no output name can be made for it. An Application Error box names the
// step, the entry is given up, and the run goes on to b.eps. The closing box counts both entries
// and lists README with the reason.
TEST_F(ConversionRunTest, nameWithoutDotIsReportedAt126AndAbandoned)
{
    auto run = makeRun();
    list.addMany({u"/eps/README"_s, u"/eps/b.eps"_s});
    finish(run->startConverting());

    const QStringList shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 2);
    // Only the start is compared, since the box's text goes on after the two carriage returns.
    EXPECT_TRUE(shown[0].startsWith(u"Invalid procedure call or argument\r\nin PresslingApp11/7/"
                                    "2013.Form1.PushButton2_Click at line 126\r\r"_s));
    EXPECT_EQ(dialogs.shown[0].title, u"Application Error"_s);
    // The count is of entries converted against all entries, so the abandoned one still counts in
    // the total of 2.
    EXPECT_EQ(shown[1], u"Converted 1 of 2 files.\r\rThese files got no PDF:\r"
                        "/eps/README - Invalid procedure call or argument"_s);
    // No handshake with an empty path, no staging, no print for the broken entry.
    EXPECT_EQ(printer.handshakes, QStringList{u"/out/b.pdf"_s});
    EXPECT_EQ(rasteriser.inputs, QStringList{u"/eps/b.eps"_s});
    // The screen-wide reset also runs for the abandoned entry, so two entries still give two
    // resets.
    EXPECT_EQ(window.screenPointerHistory, (std::vector<int>{0, 0}));
}

TEST_F(ConversionRunTest, failingStageStepIsReportedAndTheRunGoesOn)
{
    auto run = makeRun();
    // Inputs whose path holds "bad" report step 152 through the trap and give up; the rest
    // succeed.
    rasteriser.behaviour = [](QString input, ErrorTrap &trap) -> QCoro::Task<bool> {
        if (input.contains(u"bad"_s)) {
            co_await trap.fail(152, u"File not found"_s);
            co_return false;
        }
        co_return true;
    };
    list.addMany({u"/eps/bad.eps"_s, u"/eps/good.eps"_s});
    // Results arrive in list order, one per entry, whether or not it converted.
    std::vector<EntryResult> results;
    QObject::connect(run.get(), &ConversionRun::entryFinished,
                     [&](const EntryResult &r) { results.push_back(r); });
    finish(run->startConverting());

    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].converted);
    EXPECT_EQ(results[0].failedStep, 152);
    EXPECT_EQ(results[0].reason, u"File not found"_s);
    EXPECT_TRUE(results[1].converted);
    EXPECT_EQ(printer.printed, QStringList{u"/out/good.pdf"_s});
    // The first box is the step's own error box. The last is the summary, in Information style
    // because an entry got no PDF.
    EXPECT_TRUE(dialogs.messages()[0].contains(u"at line 152"_s));
    EXPECT_EQ(
        dialogs.messages().constLast(),
        u"Converted 1 of 2 files.\r\rThese files got no PDF:\r/eps/bad.eps - File not found"_s);
    EXPECT_EQ(dialogs.shown.back().style, Dialogs::BoxStyle::Information);
}

// A step that failed on the way still leaves a page, and the printer
// prints it: the entry is reported, so it is not converted, and the count
// and the marks say so.
TEST_F(ConversionRunTest, anEntryWithAReportedFailureIsNeverCountedConverted)
{
    // Here the rasteriser reports a failure yet returns true, so the entry goes on to the printer.
    // The reported failure alone must keep it out of the converted count.
    auto run = makeRun();
    rasteriser.behaviour = [](QString input, ErrorTrap &trap) -> QCoro::Task<bool> {
        if (input.contains(u"bad"_s))
            co_await trap.fail(144, u"Permission denied"_s);
        co_return true;
    };
    list.addMany({u"/eps/bad.eps"_s, u"/eps/good.eps"_s});
    std::vector<EntryResult> results;
    QObject::connect(run.get(), &ConversionRun::entryFinished,
                     [&](const EntryResult &r) { results.push_back(r); });
    finish(run->startConverting());

    // Both entries were printed, bad.pdf included, yet only one counts as converted below.
    EXPECT_EQ(printer.printed, (QStringList{u"/out/bad.pdf"_s, u"/out/good.pdf"_s}));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].converted);
    EXPECT_EQ(results[0].failedStep, 144);
    EXPECT_TRUE(results[1].converted);
    EXPECT_EQ(
        dialogs.messages().constLast(),
        u"Converted 1 of 2 files.\r\rThese files got no PDF:\r/eps/bad.eps - Permission denied"_s);
}

// A printer that finds no image ends the entry without an error box. The reason appears only in
// the summary, and failedStep stays 0 since no step reported a failure.
TEST_F(ConversionRunTest, entryWithoutImageMakesNoPdfAndNoErrorBox)
{
    auto run = makeRun();
    printer.outcome = PrinterStage::Outcome::NoImage;
    list.add(u"/eps/a.eps"_s);
    std::vector<EntryResult> results;
    QObject::connect(run.get(), &ConversionRun::entryFinished,
                     [&](const EntryResult &r) { results.push_back(r); });
    finish(run->startConverting());
    EXPECT_EQ(dialogs.messages(),
              QStringList{u"Converted 0 of 1 file.\r\rThese files got no PDF:\r"
                          "/eps/a.eps - The rasterising script made no image."_s});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].converted);
    EXPECT_EQ(results[0].failedStep, 0);
}

// A second click while a run is busy never starts a run of its own. It asks whether to stop, and a
// Yes cancels the current entry and skips the rest.
TEST_F(ConversionRunTest, secondClickOffersToStopNowAndNeverStartsASecondRun)
{
    auto run = makeRun();
    list.addMany({u"/eps/a.eps"_s, u"/eps/b.eps"_s, u"/eps/c.eps"_s});
    // The closed gate holds the rasteriser inside a.eps, so the run is still busy when the second
    // click comes.
    rasteriser.gate.close();
    auto first = run->startConverting();
    ASSERT_TRUE(run->isRunning());

    // The fake dialogs answer from this queue, so the Yes must be in place before the second click
    // shows its question.
    dialogs.messageAnswers.push_back(Dialogs::Answer::Yes);
    finish(run->startConverting());
    // The first run's task is only finished after the stop, so its summary is the second box
    // shown.
    finish(std::move(first));
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].text, u"Stop converting now?"_s);
    EXPECT_EQ(dialogs.shown[0].style, Dialogs::BoxStyle::YesNo);
    EXPECT_EQ(dialogs.shown[0].title, u"Pressling"_s);

    // The current entry was given up by the stage at work, the idle one was
    // left alone; the others were never started.
    EXPECT_EQ(rasteriser.inputs, QStringList{u"/eps/a.eps"_s});
    EXPECT_EQ(rasteriser.cancels, 1);
    EXPECT_EQ(printer.cancels, 0);
    EXPECT_TRUE(printer.printed.isEmpty());
    // Of three entries none converted and two were never started. a.eps, cut off in the
    // rasteriser, is listed with the reason "Stopped.".
    EXPECT_EQ(dialogs.shown[1].text,
              u"Conversion stopped.\r\rConverted 0 of 3 files. 2 of them were not started.\r\r"
              "These files got no PDF:\r/eps/a.eps - Stopped."_s);
    EXPECT_EQ(dialogs.shown[1].style, Dialogs::BoxStyle::Information);
    // The stop still returns progress and pointer to zero and leaves the run idle.
    EXPECT_EQ(window.progress.back(), 0);
    EXPECT_EQ(window.pointer, 0);
    EXPECT_FALSE(run->isRunning());
}

// A No leaves the held entry waiting. Once the gate opens, both entries convert and the usual
// closing box appears.
TEST_F(ConversionRunTest, answeringNoLetsTheRunFinish)
{
    auto run = makeRun();
    list.addMany({u"/eps/a.eps"_s, u"/eps/b.eps"_s});
    rasteriser.gate.close();
    auto first = run->startConverting();
    dialogs.messageAnswers.push_back(Dialogs::Answer::No);
    finish(run->startConverting());
    rasteriser.gate.open();
    finish(std::move(first));
    EXPECT_EQ(rasteriser.inputs.size(), 2);
    EXPECT_EQ(dialogs.messages().constLast(), u"Done.\rThe PDFs are in /out."_s);
}

// Both the list and the output folder are read once, when startConverting is called.
TEST_F(ConversionRunTest, changesDuringARunAreForTheNextRun)
{
    auto run = makeRun();
    list.addMany({u"/eps/a.eps"_s, u"/eps/b.eps"_s});
    rasteriser.gate.close();
    auto task = run->startConverting();

    // While the first entry waits: two more files, and a new output folder.
    list.addMany({u"/eps/c.eps"_s, u"/eps/d.eps"_s});
    window.folderText = u"/elsewhere/"_s;
    rasteriser.gate.open();
    finish(std::move(task));

    // The run converts the list and the folder as they were when it began.
    EXPECT_EQ(rasteriser.inputs.size(), 2);
    EXPECT_EQ(window.progress, (std::vector<double>{50, 100, 0}));
    EXPECT_EQ(printer.handshakes, (QStringList{u"/out/a.pdf"_s, u"/out/b.pdf"_s}));
    EXPECT_EQ(dialogs.messages(), QStringList{u"Done.\rThe PDFs are in /out."_s});

    // The second run starts from the current list of four and from the folder typed meanwhile.
    printer.handshakes.clear();
    finish(run->startConverting());
    EXPECT_EQ(printer.handshakes, (QStringList{u"/elsewhere/a.pdf"_s, u"/elsewhere/b.pdf"_s,
                                               u"/elsewhere/c.pdf"_s, u"/elsewhere/d.pdf"_s}));
}

// Row 1, b.eps, is removed while a.eps converts. The run goes on from the entries it took at the
// start, so b.eps is converted all the same.
TEST_F(ConversionRunTest, aRowRemovedDuringARunIsStillConverted)
{
    auto run = makeRun();
    list.addMany({u"/eps/a.eps"_s, u"/eps/b.eps"_s, u"/eps/c.eps"_s, u"/eps/d.eps"_s});
    rasteriser.behaviour = [this](QString input, ErrorTrap &) -> QCoro::Task<bool> {
        if (input == u"/eps/a.eps"_s)
            list.remove(1);
        co_return true;
    };
    finish(run->startConverting());
    // No entry is skipped or taken twice, and the closing box counts all four.
    EXPECT_EQ(rasteriser.inputs,
              (QStringList{u"/eps/a.eps"_s, u"/eps/b.eps"_s, u"/eps/c.eps"_s, u"/eps/d.eps"_s}));
    EXPECT_EQ(dialogs.messages(), QStringList{u"Done.\rThe PDFs are in /out."_s});
    EXPECT_EQ(window.progress, (std::vector<double>{25, 50, 75, 100, 0}));
    // The list itself did lose the row: three left of four.
    EXPECT_EQ(list.count(), 3);
}

// A rasteriser that refuses at the start ends the run at once. Its reason is the only box, shown
// before any entry is staged or printed.
TEST_F(ConversionRunTest, heldStagingFilesEndTheRunWithTheReason)
{
    auto run = makeRun();
    rasteriser.refusal = u"Another Pressling window is converting files."_s;
    list.add(u"/eps/a.eps"_s);
    finish(run->startConverting());
    EXPECT_EQ(dialogs.messages(), QStringList{rasteriser.refusal});
    EXPECT_TRUE(rasteriser.inputs.isEmpty());
    EXPECT_TRUE(printer.handshakes.isEmpty());
    EXPECT_FALSE(run->isRunning());
}

// Destroying the run while its first entry waits ends the task with no box. a.eps is never printed
// and b.eps never reaches the rasteriser.
TEST_F(ConversionRunTest, runWhoseOwnerIsGoneEndsSilently)
{
    auto run = makeRun();
    list.addMany({u"/eps/a.eps"_s, u"/eps/b.eps"_s});
    rasteriser.gate.close();
    auto task = run->startConverting();
    // The run is destroyed while its task is still suspended at the gate, so that task resumes
    // after its owner is gone.
    run.reset();
    rasteriser.gate.open();
    finish(std::move(task));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(rasteriser.inputs.size(), 1);
    EXPECT_TRUE(printer.printed.isEmpty());
}

} // namespace
