// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/ScriptRasteriserStage.h"
#include "convert/ConversionRun.h"
#include "convert/PrinterStage.h"
#include "core/ErrorTrap.h"
#include "inputs/InputList.h"
#include "support/FakeCommandWindow.h"
#include "support/FakeDialogs.h"
#include "support/ScriptStageFixture.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The stage against small scripts of the test's own, in a staging folder of
// its own, with short limits.
class ScriptRasteriserStageTest : public ScriptStageFixture
{
protected:
    // Builds on the fixture's setup, then makes the stage subfolder that staged copies go to and
    // writes a small EPS input beside it. It also shortens the script's time bound, so that a test
    // whose script hangs ends within seconds.
    void SetUp() override
    {
        ScriptStageFixture::SetUp();
        // The folder must exist before any entry is copied; a staging folder that does not exist
        // makes the copy step fail with Path not found, as
        // aFailedCopyIsReportedAndTheEntryAbandoned shows.
        ASSERT_TRUE(QDir(dir.path()).mkpath(u"stage"_s));
        ASSERT_TRUE(writeFile(input, "%!PS-Adobe-3.0 EPSF-3.0\nthe input\n"));
        options.bound = 5s;
    }

    // Path of a file in the staging folder: staged("current.jpg") is dir/stage/current.jpg, where
    // the tests look for what the stage and the script left.
    QString staged(const QString &name) const { return dir.filePath(u"stage/"_s + name); }

    // Runs one whole beginRun, rasterise, endRun cycle on a new stage, so no state of an earlier
    // call carries over. beginRun must return an empty string, meaning no error, before anything
    // is rasterised; finish drives the coroutine to its end, and the result is empty when the
    // entry gave no page.
    std::optional<RenderedPage> page(const QString &path)
    {
        ScriptRasteriserStage stage(options, &window);
        EXPECT_EQ(stage.beginRun(), QString());
        std::optional<RenderedPage> page = finish(stage.rasterise(path, trap));
        // endRun is called whether or not a page came out, so each call gives up its run before
        // the test looks at the folder.
        stage.endRun();
        return page;
    }

    // Only whether a page came out, for tests that judge by the trap's failures and the files left
    // behind.
    bool rasterise(const QString &path) { return page(path).has_value(); }

    const QString input = dir.filePath(u"chart.eps"_s);
    // A reference, so it shows failures recorded after construction and is emptied by each
    // clearFailures.
    const std::vector<ErrorTrap::Failure> &failures = trap.failures();
};

TEST_F(ScriptRasteriserStageTest, aWellBehavedScriptLeavesItsImage)
{
    // Copying the staged input to current.jpg and removing current.eps is what a finished script
    // does; the JPEG's bytes are then the input's, which the test checks below.
    useScript("cp current.eps current.jpg && rm current.eps\n");
    const std::optional<RenderedPage> left = page(input);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->kind, RenderedPage::Kind::Jpeg);
    EXPECT_EQ(left->title, u"chart.eps"_s) << "the file's name, for a figure without a title";
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(readFile(staged(u"current.jpg"_s)), readFile(input));
    EXPECT_FALSE(QFile::exists(staged(u"current.eps"_s)));
    EXPECT_EQ(readFile(input), "%!PS-Adobe-3.0 EPSF-3.0\nthe input\n") << "the input is untouched";
    // The window records every screen pointer the stage sets, in order: the entry sets it twice,
    // both times to the same value.
    EXPECT_EQ(window.screenPointerHistory, (std::vector<int>{11, 11}));
}

TEST_F(ScriptRasteriserStageTest, staleStagedFilesAreRemovedBeforeTheCopy)
{
    // Leftovers of an earlier entry; the stage has to clear both before its copy, or the stale
    // image would be taken as this entry's page.
    ASSERT_TRUE(writeFile(staged(u"current.eps"_s), "stale input"));
    ASSERT_TRUE(writeFile(staged(u"current.jpg"_s), "stale image"));
    useScript("cp current.eps seen.eps\nrm current.eps\n");
    // The script made no image, and the stale one does not pass for it.
    EXPECT_FALSE(rasterise(input));
    // seen.eps holds the new input, not "stale input", so the copy replaced the old current.eps.
    EXPECT_EQ(readFile(staged(u"seen.eps"_s)), readFile(input));
    EXPECT_FALSE(QFile::exists(staged(u"current.jpg"_s)));
    EXPECT_TRUE(failures.empty());
}

TEST_F(ScriptRasteriserStageTest, aScriptThatMakesNoImageIsNoError)
{
    // Removing current.eps is what marks the script as finished; once it is gone, a non-zero exit
    // and no image only mean the entry has no page, and no box is shown.
    useScript("rm current.eps\nexit 1\n");
    EXPECT_FALSE(rasterise(input));
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(QFile::exists(staged(u"current.jpg"_s)));
}

TEST_F(ScriptRasteriserStageTest, aScriptThatEndsWithoutRemovingTheStagedFileIsReported)
{
    // Both cases leave current.eps in place: one with a partial image, two lines on stderr and
    // exit status 3, the other exiting 0 having done nothing. Each counts as a script that did not
    // finish.
    const struct
    {
        QByteArray body;
        QString status, lastWords;
    } cases[] = {
        {"cp current.eps current.jpg\necho working >&2\necho 'gs: out of paper' >&2\nexit 3\n",
         u"exit status 3"_s, u"gs: out of paper"_s},
        {"exit 0\n", u"exit status 0"_s, QString()},
    };
    for (const auto &c : cases) {
        // Only the trap's list is emptied per case; the boxes shown pile up in dialogs, hence the
        // count of two after the loop.
        trap.clearFailures();
        useScript(c.body);
        EXPECT_FALSE(rasterise(input));
        ASSERT_EQ(failures.size(), 1u);
        // Failures of the script's run are reported under step 164, while failures of the copy
        // come under 152.
        EXPECT_EQ(failures[0].step, 164);
        const QString &text = failures[0].description;
        EXPECT_TRUE(text.startsWith(u"The rasterising script did not finish"_s))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.status)) << text.toStdString();
        if (!c.lastWords.isEmpty()) {
            // The description ends with the script's last line on stderr, when there was one.
            EXPECT_TRUE(text.endsWith(c.lastWords)) << text.toStdString();
        }
        // The description stays on one line although the script wrote two lines to stderr.
        EXPECT_FALSE(text.contains(u'\n'));
        // Nothing of the abandoned entry is left to be printed.
        EXPECT_FALSE(QFile::exists(staged(u"current.eps"_s)));
        EXPECT_FALSE(QFile::exists(staged(u"current.jpg"_s)));
    }
    EXPECT_EQ(dialogs.messages().size(), 2);
    // The box names the failing step as its line number.
    EXPECT_TRUE(dialogs.messages()[0].contains(u"at line 164"_s));
}

TEST_F(ScriptRasteriserStageTest, aScriptThatRunsTooLongIsStopped)
{
    // Short enough that the script's sleep of 60 s is far beyond the bound.
    options.bound = 500ms;
    // The script writes to stderr, starts a background sleep, notes its process id in sleeper.pid
    // in the staging folder and waits for it.
    useScript("echo 'still thinking' >&2\nsleep 60 &\necho $! > sleeper.pid\nwait\n");
    EXPECT_FALSE(rasterise(input));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].step, 164);
    EXPECT_TRUE(failures[0].description.contains(u"was stopped"_s))
        << failures[0].description.toStdString();
    // The script's last stderr line is kept even when the stage stopped it.
    EXPECT_TRUE(failures[0].description.endsWith(u"still thinking"_s));
    EXPECT_FALSE(QFile::exists(staged(u"current.eps"_s)));
    // What the script started was stopped with it.
    const QString stat =
        u"/proc/%1/stat"_s.arg(QString::fromLatin1(readFile(staged(u"sleeper.pid"_s)).trimmed()));
    // Up to 10 s for the sleep to be gone, or to be a zombie (state Z after the command name in
    // parentheses); either way it was stopped together with the script.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QByteArray state = readFile(stat);
            return state.isEmpty() || state.contains(") Z ");
        },
        10000));
}

TEST_F(ScriptRasteriserStageTest, aMissingOrUnrunnableScriptIsReportedAtOnce)
{
    // Three ways the script cannot start: no file at all, a file without execute permission, and
    // an executable without an interpreter line.
    const struct
    {
        QByteArray contents;
        bool executable;
    } cases[] = {
        {QByteArray(), false}, // no script at all
        {"#!/bin/sh\nrm current.eps\n", false},
        {"rm current.eps\n", true}, // names no interpreter
    };
    for (const auto &c : cases) {
        trap.clearFailures();
        // Each case starts from no script, so the first case really has none.
        QFile::remove(options.scriptPath);
        // Empty contents leave the script absent.
        if (!c.contents.isEmpty()) {
            ASSERT_TRUE(writeFile(options.scriptPath, c.contents, c.executable));
        }
        EXPECT_FALSE(rasterise(input));
        ASSERT_EQ(failures.size(), 1u) << c.contents.constData();
        // A script that cannot be started is reported under the same step as one that fails while
        // running.
        EXPECT_EQ(failures[0].step, 164);
        EXPECT_TRUE(failures[0].description.contains(u"could not be started"_s))
            << failures[0].description.toStdString();
        // The staged copy is removed even though no script ran to remove it.
        EXPECT_FALSE(QFile::exists(staged(u"current.eps"_s)));
    }
}

TEST_F(ScriptRasteriserStageTest, aFailedCopyIsReportedAndTheEntryAbandoned)
{
    useScript("touch ran\nrm -f current.eps\n");
    // The input does not exist, so the copy fails under step 152 with File not found, and no
    // script is started for the entry.
    EXPECT_FALSE(rasterise(dir.filePath(u"missing.eps"_s)));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].step, 152);
    EXPECT_EQ(failures[0].description, u"File not found"_s);
    EXPECT_FALSE(QFile::exists(staged(u"ran"_s))) << "the script was not started";

    trap.clearFailures();
    // Second half: a staging folder that does not exist. This stage is used without beginRun, and
    // the copy into the folder fails with Path not found.
    options.stagingFolder = dir.filePath(u"no-such-folder"_s);
    ScriptRasteriserStage stage(options, &window);
    EXPECT_FALSE(finish(stage.rasterise(input, trap)));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].step, 152);
    EXPECT_EQ(failures[0].description, u"Path not found"_s);
}

TEST_F(ScriptRasteriserStageTest, aRunNeedsTheStagingFolderItIsGiven)
{
    // Options with only an application folder set: the script path is derived from it as
    // ps/eps2jpg.sh below that folder.
    ScriptRasteriserOptions installed;
    installed.applicationFolder = dir.filePath(u"app"_s);
    ScriptRasteriserStage stage(installed);
    EXPECT_EQ(stage.scriptPath(), dir.filePath(u"app/ps/eps2jpg.sh"_s));
    // Without a staging folder, beginRun returns this message instead of an empty string.
    EXPECT_EQ(stage.beginRun(), u"No staging folder was given for the run."_s);

    // A folder given by name is made, held for the run and left as it was.
    installed.stagingFolder = dir.filePath(u"run/stage"_s);
    ScriptRasteriserStage given(installed);
    // A folder given by name but not yet made is created by beginRun.
    EXPECT_EQ(given.beginRun(), QString());
    // The folder as given, with a trailing slash added.
    EXPECT_EQ(given.stagingFolder(), dir.filePath(u"run/stage/"_s));
    // The working folder is a different path that leads to the same folder, through the handle the
    // run holds on it.
    EXPECT_NE(given.workingFolder(), given.stagingFolder()) << "reached through its handle";
    given.endRun();
    // After endRun, the folder exists and holds nothing, not even hidden files.
    EXPECT_EQ(QDir(dir.filePath(u"run/stage"_s))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(ScriptRasteriserStageTest, theWaitEndsWithTheScriptNotWithTheStagedFile)
{
    // The staged copy goes first and the page comes after: the page is still
    // taken, since the script's exit ends the wait.
    useScript("rm current.eps\ntouch ../removed\nwhile [ ! -e ../go ]; do sleep 0.01; done\n"
              "printf page > current.jpg\n");
    // The stage is driven by hand here, so the test can act while the script runs.
    ScriptRasteriserStage stage(options, &window);
    ASSERT_EQ(stage.beginRun(), QString());
    auto task = stage.rasterise(input, trap);
    // The script has removed current.eps and touched ../removed, and now waits for ../go before
    // writing its page.
    EXPECT_EVENTUALLY(QFile::exists(dir.filePath(u"removed"_s)));
    ASSERT_TRUE(writeFile(dir.filePath(u"go"_s), ""));
    // The page was written after the staged copy was gone, yet it is taken, since only the
    // script's exit ends the wait.
    const std::optional<RenderedPage> left = finish(std::move(task));
    ASSERT_TRUE(left);
    EXPECT_EQ(readFile(left->path), "page");
    EXPECT_TRUE(failures.empty());
    stage.endRun();
}

TEST_F(ScriptRasteriserStageTest, aFullDiskDuringTheCopyFailsTheEntryWithTheReason)
{
    // A file size limit stands in for a full disk: the copy's writes stop
    // short the same way.
    ASSERT_TRUE(writeFile(input, "%!PS-Adobe-3.0 EPSF-3.0\n" + QByteArray(256 * 1024, '%')));
    useScript("touch ran\nrm -f current.eps\n");
    ScriptRasteriserStage stage(options, &window);
    ASSERT_EQ(stage.beginRun(), QString());
    // The current limits, saved so that the hard limit can be kept and both limits restored.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // With the default action, SIGXFSZ ends the test process when a write passes the limit;
    // ignored, the write fails with EFBIG instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    // 64 KiB, a quarter of the 256 KiB input, with the hard limit unchanged, so the copy is cut
    // short partway through.
    const rlimit small{64 * 1024, before.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool kept = finish(stage.rasterise(input, trap)).has_value();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    stage.endRun();

    EXPECT_FALSE(kept);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].step, 152);
    // The description is the system's own text for EFBIG.
    EXPECT_EQ(failures[0].description, QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_FALSE(QFile::exists(staged(u"current.eps"_s))) << "no short copy is left";
    EXPECT_FALSE(QFile::exists(staged(u"ran"_s))) << "the script was not started";
}

TEST_F(ScriptRasteriserStageTest, theScriptIsToldTheRunsPreferencesAndNotTheFiguresTitle)
{
    // The input's Title and Creator comments, which the stage reads for the page.
    ASSERT_TRUE(writeFile(input, "%!PS-Adobe-3.0 EPSF-3.0\n%%Title: (Sales)\n"
                                 "%%Creator: plot 2\n%%EndComments\n"));
    // The script writes every EPS2JPG_ variable it was given to env.txt beside the staging folder,
    // then leaves a PNG.
    useScript("env | grep '^EPS2JPG_' | sort > ../env.txt\ncp current.eps current.png\n"
              "rm current.eps\n");
    // Paper of 612 by 792 points, a page the size of the figure, lossless compression and 150 dpi;
    // these appear below as EPS2JPG_PAGE_POINTS, EPS2JPG_PAGE=figure, EPS2JPG_FORMAT=png and
    // EPS2JPG_DPI.
    options.preferences.paperPoints = {612, 792};
    options.preferences.options.page = PdfWriterOptions::Page::Figure;
    options.preferences.options.compression = PdfWriterOptions::Compression::Lossless;
    options.preferences.options.resolution = 150;
    const std::optional<RenderedPage> left = page(input);
    ASSERT_TRUE(left);
    // The kind follows the extension the script left, here .png.
    EXPECT_EQ(left->kind, RenderedPage::Kind::Png);
    // The title comes without the parentheses of its Title comment.
    EXPECT_EQ(left->title, u"Sales"_s);
    EXPECT_EQ(left->creator, u"plot 2"_s);
    const QByteArray environment = readFile(dir.filePath(u"env.txt"_s));
    for (const QByteArray &line :
         {QByteArray("EPS2JPG_PAGE_POINTS=612 792\n"), QByteArray("EPS2JPG_PAGE=figure\n"),
          QByteArray("EPS2JPG_FORMAT=png\n"), QByteArray("EPS2JPG_DPI=150\n")})
        EXPECT_TRUE(environment.contains(line)) << line.constData() << environment.constData();
    // Title and creator are read from the input but not passed to the script.
    EXPECT_FALSE(environment.contains("EPS2JPG_TITLE")) << environment.constData();
    EXPECT_FALSE(environment.contains("EPS2JPG_CREATOR")) << environment.constData();
}

// A printer stage that takes the page the way the real one does: prints it
// and removes it.
class ImageTaker : public PrinterStage
{
public:
    QCoro::Task<> handshake(QString, ErrorTrap &) override { co_return; }
    // Counts a page as printed only if it loads as an image, and removes the page and the
    // current.job beside it whatever happened. It reports Printed in every case, so the run goes
    // on to the next entry.
    QCoro::Task<Outcome> print(QString outputPath, RenderedPage page, ErrorTrap &) override
    {
        if (!QImage(page.path).isNull())
            printed.append(outputPath);
        QFile::remove(page.path);
        QFile::remove(QFileInfo(page.path).path() + u"/current.job"_s); // as the real printer
        co_return Outcome::Printed;
    }

    // Output paths of the pages that loaded as images, in the order they were printed.
    QStringList printed;
};

TEST_F(ScriptRasteriserStageTest, aRunThroughTheRealScriptGoesOnPastABadEntry)
{
    const QString built = builtStageDir();
    // The script shipped with the build, instead of one written by the test, with the default
    // bound so Ghostscript has time for a real figure.
    options.scriptPath = built + u"/ps/eps2jpg.sh"_s;
    options.bound = ScriptRasteriserOptions::defaultBound();
    // A figure whose 100 by 50 point box is filled, so it renders to a real image.
    ASSERT_TRUE(writeFile(dir.filePath(u"good.eps"_s),
                          "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n"
                          "0 0 100 50 rectfill showpage\n"));
    // Text that is not PostScript at all, so the real script gives no image for it.
    ASSERT_TRUE(writeFile(dir.filePath(u"bad.eps"_s), "this is no PostScript\n"));

    ScriptRasteriserStage stage(options, &window);
    ImageTaker printer;
    InputList list;
    // The bad entry sits between two good ones, so the run has to carry on past it.
    list.addMany(
        {dir.filePath(u"good.eps"_s), dir.filePath(u"bad.eps"_s), dir.filePath(u"good.eps"_s)});
    ConversionRun run({list, window, dialogs, sameStagesEveryRun({&stage, &printer})});
    finish(run.startConverting());

    // Both good entries reached the printer with a readable image, under the same output name; the
    // bad one gave nothing.
    EXPECT_EQ(printer.printed, (QStringList{u"/out/good.pdf"_s, u"/out/good.pdf"_s}));
    // No error box on the way; the closing box names the file that got no PDF.
    ASSERT_EQ(dialogs.messages().size(), 1);
    // The closing box counts 2 of 3 files and names the bad file, followed by a reason after " -
    // "; bare \r separates its lines.
    EXPECT_TRUE(
        dialogs.messages()[0].startsWith(u"Converted 2 of 3 files.\r\rThese files got no PDF:\r"_s +
                                         dir.filePath(u"bad.eps"_s) + u" - "_s))
        << dialogs.messages()[0].toStdString();
    // The stage and the printer left nothing behind for any of the three entries.
    EXPECT_EQ(QDir(dir.filePath(u"stage"_s))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList())
        << "the staging folder is left empty";
}

} // namespace
